#include "matrix/csv.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <utility>

namespace korvid {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Digits are required on both sides of a point: "-1.5" loses its sign and splits into "1" and "5",
// while "1.", ".5", "-" and "1e5" are not numbers.
bool isNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == part.npos;
  };
  return digits(whole) && (point == text.npos || digits(text.substr(point + 1)));
}

// Whether a spreadsheet could take the text for a formula, or it starts
// with apostrophes before such text (which spreadsheetText would shorten).
bool needsApostrophe(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == '\'') ++start;
  if (start == text.size()) return false;
  switch (text[start]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return !isNumber(text.substr(start));
    default: return false;
  }
}

// Appends a byte of a field while the field holds at most kLongestCsvField
// characters; `characters` counts them all (the bytes that start a UTF-8
// character).
void keepFieldByte(std::string& field, std::size_t& characters, char c) {
  if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  if (characters <= kLongestCsvField) field += c;
}

// Whether the text holds a comma, a double quote or a line break.
bool holdsFieldBreak(std::string_view text) {
  for (char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

// Eight bytes at a time, as one 64-bit word whose lowest byte is the first
// (on a machine that stores the lowest byte first; others take the bytes
// one by one).
constexpr bool kWordsByByte = std::endian::native == std::endian::little;
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

std::uint64_t wordAt(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The high bit of the first byte of the word that equals `byte`, and maybe
// of later ones; none where no byte does.
constexpr std::uint64_t bytesEqual(std::uint64_t word, unsigned char byte) {
  const std::uint64_t zeroWhereEqual = word ^ (kEveryByte * byte);
  return (zeroWhereEqual - kEveryByte) & ~zeroWhereEqual & kHighBits;
}

// Whether a byte ends the plain bytes of a field not enclosed in double
// quotes: its end (a comma or a line end), or a double quote.
constexpr bool endsPlainBytes(char c) { return c == ',' || c == '\r' || c == '\n' || c == '"'; }

// The place of the first byte from `from` on that endsPlainBytes, or the
// text's end.
std::size_t plainBytesEnd(std::string_view text, std::size_t from) {
  if constexpr (kWordsByByte) {
    for (; from + 8 <= text.size(); from += 8) {
      const std::uint64_t word = wordAt(text.data() + from);
      const std::uint64_t ends = bytesEqual(word, ',') | bytesEqual(word, '"') |
                                 bytesEqual(word, '\r') | bytesEqual(word, '\n');
      if (ends != 0) return from + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
    }
  }
  while (from < text.size() && !endsPlainBytes(text[from])) ++from;
  return from;
}

// The characters of UTF-8 bytes: the bytes that do not continue one.
std::size_t charactersOf(std::string_view bytes) {
  std::size_t characters = bytes.size();
  std::size_t i = 0;
  if constexpr (kWordsByByte) {
    // A continuing byte has its high bit set and the next one clear.
    for (; i + 8 <= bytes.size(); i += 8) {
      const std::uint64_t word = wordAt(bytes.data() + i);
      characters -= static_cast<std::size_t>(std::popcount(word & ~(word << 1) & kHighBits));
    }
  }
  for (; i < bytes.size(); ++i)
    characters -= (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 ? 1 : 0;
  return characters;
}

// keepFieldByte for each of the bytes.
void keepFieldBytes(std::string& field, std::size_t& characters, std::string_view bytes) {
  if (characters + bytes.size() > kLongestCsvField) {
    for (char c : bytes) keepFieldByte(field, characters, c);
    return;
  }
  // Each byte is at most one character: all are kept.
  characters += charactersOf(bytes);
  field += bytes;
}

}  // namespace

std::optional<std::string_view> wideEncoding(std::string_view text) {
  // The four-byte marks are tried first because FF FE, the UTF-16 mark, also begins the
  // little-endian UTF-32 mark. Their lengths are given since a view built from the bare literal
  // would stop at its first NUL.
  for (std::string_view mark :
       {std::string_view("\xFF\xFE\0\0", 4), std::string_view("\0\0\xFE\xFF", 4)})
    if (text.starts_with(mark)) return "UTF-32";
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "UTF-16";
  // True when the first four bytes are NUL at exactly these positions. "AB" in little-endian
  // UTF-16 is 41 00 42 00, which matches {1, 3}.
  auto nulAt = [&](std::initializer_list<std::size_t> positions) {
    for (std::size_t i = 0; i < 4; ++i) {
      bool nul = std::find(positions.begin(), positions.end(), i) != positions.end();
      if ((text[i] == '\0') != nul) return false;
    }
    return true;
  };
  // Must precede the calls below, since nulAt reads four bytes without checking the length.
  if (text.size() < 4) return std::nullopt;
  if (nulAt({1, 2, 3}) || nulAt({0, 1, 2})) return "UTF-32";
  if (nulAt({1, 3}) || nulAt({0, 2})) return "UTF-16";
  return std::nullopt;
}

CsvReader::CsvReader(std::string_view text) : text_(text) { skipByteOrderMark(); }

CsvReader::CsvReader(std::istream& in, std::function<void()> beforeWaiting)
    : source_(&in), beforeWaiting_(std::move(beforeWaiting)) {
  skipByteOrderMark();
}

CsvReader CsvReader::ofPart(std::string_view part, int firstLine) {
  CsvReader reader;
  reader.text_ = part;
  reader.line_ = firstLine;
  return reader;
}

void CsvReader::skipByteOrderMark() {
  if (buffered(kByteOrderMark.size()) && text_.substr(position_).starts_with(kByteOrderMark))
    position_ += kByteOrderMark.size();
}

bool CsvReader::buffered(std::size_t count) {
  while (text_.size() - position_ < count) {
    if (source_ == nullptr) {
      lookedPastEnd_ = true;
      return false;
    }
    std::streambuf& input = *source_->rdbuf();
    if (beforeWaiting_ && input.in_avail() <= 0) beforeWaiting_();
    // Waits for one byte, then takes every byte the stream holds already:
    // a row is answered as soon as it has arrived.
    if (std::char_traits<char>::eq_int_type(input.sgetc(), std::char_traits<char>::eof())) {
      lookedPastEnd_ = true;
      return false;
    }
    pauseReported_ = false;
    chunk_.erase(0, position_);
    position_ = 0;
    std::size_t kept = chunk_.size();
    std::streamsize available = std::max<std::streamsize>(input.in_avail(), 1);
    chunk_.resize(kept + static_cast<std::size_t>(available));
    chunk_.resize(kept + static_cast<std::size_t>(input.sgetn(chunk_.data() + kept, available)));
    text_ = chunk_;
  }
  return true;
}

void CsvReader::consumeLineEnd() {
  if (peek() == '\r') {
    ++position_;
    // A CR may be the last byte buffered; atEnd() then fetches more, so that a CR LF split between
    // two reads still counts as one line end.
    if (!atEnd() && peek() == '\n') ++position_;
  } else {
    ++position_;
  }
  ++line_;
}

void CsvReader::skipRestOfLine() {
  while (!atEnd() && !atLineEnd()) ++position_;
  if (!atEnd()) consumeLineEnd();
}

std::optional<std::string_view> CsvReader::wideEncoding() {
  buffered(4);
  return korvid::wideEncoding(text_.substr(position_));
}

bool CsvReader::readQuotedField(std::string& field, std::size_t& characters, std::string& error) {
  ++position_;  // the opening quote
  while (true) {
    if (atEnd()) {
      error = "the quoted field is not closed";
      return false;
    }
    char c = peek();
    ++position_;
    if (c == '"') {
      if (atEnd() || peek() != '"') break;
      keepFieldByte(field, characters, '"');
      ++position_;
      continue;
    }
    // CR LF counts as one line end, at its LF.
    if (c == '\n' || (c == '\r' && (atEnd() || peek() != '\n'))) ++line_;
    keepFieldByte(field, characters, c);
  }
  if (atEnd() || peek() == ',' || atLineEnd()) return true;
  error = "text after the closing double quote of a field";
  return false;
}

std::optional<CsvRecord> CsvReader::next() {
  CsvRecord record;
  if (!next(record)) return std::nullopt;
  return record;
}

bool CsvReader::next(CsvRecord& record) {
  if (atEnd()) return false;
  record.line = line_;
  record.error.clear();
  std::size_t fieldCount = 0;
  // The fields are read into the record's own strings, the first
  // kMostCsvFields of them; the rest into one that is not kept.
  auto fieldAt = [&](std::size_t index) -> std::string& {
    std::string& field = index >= kMostCsvFields        ? unkeptField_
                         : index < record.fields.size() ? record.fields[index]
                                                        : record.fields.emplace_back();
    field.clear();
    return field;
  };
  auto kept = [&] { return std::min(fieldCount, kMostCsvFields); };
  auto malformed = [&](std::string error) {
    if (record.error.empty()) record.error = std::move(error);
    record.fields.resize(kept());
    skipRestOfLine();
    return true;
  };
  while (true) {
    std::string& field = fieldAt(fieldCount);
    std::size_t characters = 0;
    if (!atEnd() &&
        peek() == '"') {  // a comma at the end of what is read leaves nothing to peek at
      std::string error;
      if (!readQuotedField(field, characters, error)) return malformed(error);
    } else {
      // The field's bytes, taken as many at a time as are buffered.
      while (!atEnd()) {
        const std::size_t end = plainBytesEnd(text_, position_);
        keepFieldBytes(field, characters, text_.substr(position_, end - position_));
        position_ = end;
        if (position_ < text_.size()) break;
      }
      if (!atEnd() && peek() == '"')
        return malformed("a double quote inside a field that is not enclosed in double quotes");
    }
    if (characters > kLongestCsvField && record.error.empty()) {
      // The fields before it are kept, as for any fault; the rest of the line
      // is read for its line end.
      return malformed("column " + std::to_string(fieldCount + 1) + " holds " +
                       std::to_string(characters) + " characters, more than the " +
                       std::to_string(kLongestCsvField) + " a cell may hold");
    }
    if (++fieldCount > kMostCsvFields && record.error.empty())
      record.error = "more than " + std::to_string(kMostCsvFields) + " columns";
    if (!atEnd() && peek() == ',') {
      ++position_;
      continue;
    }
    record.fields.resize(kept());
    if (!atEnd()) consumeLineEnd();
    return true;
  }
}

std::optional<CsvReader::WholeRecord> CsvReader::wholeRecordAt(std::string_view text,
                                                               bool textEnds) {
  // A line without a double quote is one record, whatever its fields hold:
  // each field ends at a comma or at the line end, and a fault in one skips
  // to the same line end.
  std::size_t end = 0;
  while (end < text.size() && text[end] != '"' && text[end] != '\r' && text[end] != '\n') ++end;
  if (end == text.size()) {
    if (!textEnds || text.empty()) return std::nullopt;
    return WholeRecord{end, 0};
  }
  if (text[end] == '\n') return WholeRecord{end + 1, 1};
  if (text[end] == '\r') {
    if (end + 1 < text.size()) return WholeRecord{end + 1 + (text[end + 1] == '\n' ? 1 : 0), 1};
    if (!textEnds) return std::nullopt;  // a CR LF may be arriving
    return WholeRecord{end + 1, 1};
  }
  CsvReader reader = ofPart(text, 0);
  reader.next();
  if (reader.lookedPastEnd_ && !textEnds) return std::nullopt;
  return WholeRecord{reader.position_, reader.line_};
}

CsvReader::PartEnd CsvReader::nextPart(std::string& part, std::size_t mostBytes,
                                       std::size_t mostRecords, std::size_t& records) {
  records = 0;
  std::size_t wholeFrom = position_;  // the records not yet appended to the part
  auto appendWhole = [&] {
    part.append(text_.substr(wholeFrom, position_ - wholeFrom));
    wholeFrom = position_;
  };
  while (records < mostRecords && part.size() + (position_ - wholeFrom) < mostBytes) {
    if (std::optional<WholeRecord> whole = wholeRecordAt(text_.substr(position_), false)) {
      position_ += whole->bytes;
      line_ += whole->lines;
      ++records;
      continue;
    }
    appendWhole();  // before the buffer moves
    if (text_.size() - position_ > kLongestPartRecord) return PartEnd::longRecord;
    if (!pauseReported_ && source_ != nullptr && source_->rdbuf()->in_avail() <= 0) {
      pauseReported_ = true;
      return PartEnd::pause;
    }
    if (!buffered(text_.size() - position_ + 1)) {
      if (std::optional<WholeRecord> whole = wholeRecordAt(text_.substr(position_), true)) {
        position_ += whole->bytes;
        line_ += whole->lines;
        ++records;
        appendWhole();
      }
      return PartEnd::end;
    }
    wholeFrom = position_;
  }
  appendWhole();
  return PartEnd::full;
}

std::vector<CsvRecord> readCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvReader reader(text);
  while (std::optional<CsvRecord> record = reader.next()) records.push_back(std::move(*record));
  return records;
}

std::string csvField(std::string_view text) {
  bool quoted =
      holdsFieldBreak(text) || (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return std::string(text);
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string spreadsheetCell(std::string_view text) {
  return needsApostrophe(text) ? "'" + std::string(text) : std::string(text);
}

std::string spreadsheetText(std::string_view cell) {
  // Undoes spreadsheetCell: "'=A1" becomes "=A1" and "''=A1" becomes "'=A1", but "'tis" keeps its
  // apostrophe because "tis" would not have been given one.
  if (cell.starts_with('\'') && needsApostrophe(cell.substr(1))) cell.remove_prefix(1);
  return std::string(cell);
}

void appendCsvCell(std::string& row, std::string_view text) {
  const bool apostrophe = needsApostrophe(text);
  const bool quoted =
      holdsFieldBreak(text) ||
      (!text.empty() && ((!apostrophe && text.front() == ' ') || text.back() == ' '));
  if (quoted) row += '"';
  if (apostrophe) row += '\'';
  if (!quoted) {
    row += text;
    return;
  }
  for (char c : text) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

std::string csvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    appendCsvCell(row, fields[i]);
  }
  row += "\r\n";
  return row;
}

}  // namespace korvid
