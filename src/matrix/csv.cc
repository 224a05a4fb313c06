#include "matrix/csv.h"

namespace korvid {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

CsvReader::CsvReader(std::string_view text) : text_(text) {
  if (text_.starts_with(kByteOrderMark)) position_ = kByteOrderMark.size();
}

void CsvReader::consumeLineEnd() {
  if (peek() == '\r') {
    ++position_;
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

bool CsvReader::readQuotedField(std::string& field, std::string& error) {
  ++position_;  // the opening quote
  while (true) {
    if (atEnd()) {
      error = "the quoted field is not closed";
      return false;
    }
    char c = peek();
    if (c == '"') {
      if (position_ + 1 < text_.size() && text_[position_ + 1] == '"') {
        field += '"';
        position_ += 2;
        continue;
      }
      ++position_;
      break;
    }
    if (c == '\n' || (c == '\r' && (position_ + 1 >= text_.size() || text_[position_ + 1] != '\n'))) ++line_;
    field += c;
    ++position_;
  }
  if (atEnd() || peek() == ',' || atLineEnd()) return true;
  error = "text after the closing double quote of a field";
  return false;
}

std::optional<CsvRecord> CsvReader::next() {
  if (atEnd()) return std::nullopt;
  CsvRecord record;
  record.line = line_;
  while (true) {
    std::string field;
    if (!atEnd() && peek() == '"') {  // a comma at the very end leaves nothing to peek at
      if (!readQuotedField(field, record.error)) {
        skipRestOfLine();
        return record;
      }
    } else {
      while (!atEnd() && peek() != ',' && !atLineEnd()) {
        if (peek() == '"') {
          record.error = "a double quote inside a field that is not enclosed in double quotes";
          skipRestOfLine();
          return record;
        }
        field += peek();
        ++position_;
      }
    }
    record.fields.push_back(std::move(field));
    if (atEnd()) return record;
    if (peek() == ',') {
      ++position_;
      continue;
    }
    consumeLineEnd();
    return record;
  }
}

std::vector<CsvRecord> readCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvReader reader(text);
  while (std::optional<CsvRecord> record = reader.next()) records.push_back(std::move(*record));
  return records;
}

std::string csvField(std::string_view text) {
  bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return std::string(text);
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string csvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += csvField(fields[i]);
  }
  row += "\r\n";
  return row;
}

}  // namespace korvid
