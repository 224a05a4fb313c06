#include "database/field_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <optional>
#include <variant>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvid {
namespace {

constexpr int64_t kSaturation = 1'000'000'000;  // far beyond any 16-bit value

bool isDigitOfBase(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0' < base;
  return base == 16 && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// A number's text as read: its integer value rounded half to even (when it
// has five digits or fewer before the point) and how it was written.
struct ReadNumber {
  std::optional<int64_t> value;  // nothing: too large for any 16-bit value
  bool fractionForm = false;     // written with a decimal point or an exponent
  std::size_t end = 0;           // where reading stopped
};

// Rounds digits x 10^scale (digits without leading zeros) to the nearest
// integer, a half to the even neighbour, exactly.
std::optional<int64_t> roundDecimal(std::string_view digits, int64_t scale) {
  constexpr int64_t kMaxWholeDigits = 5;  // 32768 has five
  auto size = static_cast<int64_t>(digits.size());
  if (digits.empty()) return 0;
  if (scale >= 0) {
    if (size + scale > kMaxWholeDigits) return std::nullopt;
    int64_t value = std::stoll(std::string(digits));
    for (int64_t i = 0; i < scale; ++i) value *= 10;
    return value;
  }
  int64_t fractionDigits = -scale;
  if (fractionDigits > size) return 0;  // below 0.1
  std::string_view whole = digits.substr(0, static_cast<std::size_t>(size - fractionDigits));
  std::string_view fraction = digits.substr(whole.size());
  if (static_cast<int64_t>(whole.size()) > kMaxWholeDigits) return std::nullopt;
  int64_t value = whole.empty() ? 0 : std::stoll(std::string(whole));
  bool aboveHalf = fraction.find_first_not_of('0', 1) != std::string_view::npos;
  if (fraction[0] > '5' || (fraction[0] == '5' && (aboveHalf || value % 2 == 1))) ++value;
  return value;
}

ReadNumber readDecimal(std::string_view text) {
  ReadNumber number;
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::string digits;
  int64_t fractionDigits = 0;
  bool point = false;
  bool anyDigit = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      if (!(digits.empty() && c == '0')) digits += c;  // leading zeros carry no value
      if (point) ++fractionDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) {
    number.value = 0;
    number.end = pos;
    return number;
  }
  int64_t exponent = 0;
  bool exponentWritten = false;
  if (pos < text.size() && std::string_view("EeDd").find(text[pos]) != std::string_view::npos) {
    exponentWritten = true;
    ++pos;
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
      negativeExponent = text[pos++] == '-';
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      exponent = std::min(exponent * 10 + (text[pos] - '0'), kSaturation);
    }
    if (negativeExponent) exponent = -exponent;
  }
  number.fractionForm = point || exponentWritten;
  number.end = pos;
  if (std::optional<int64_t> magnitude = roundDecimal(digits, exponent - fractionDigits)) {
    number.value = negative ? -*magnitude : *magnitude;
  }
  return number;
}

// "&H1F" hexadecimal, "&O17" or "&17" octal.
ReadNumber readHexOrOctal(std::string_view text) {
  ReadNumber number;
  std::size_t pos = 1;  // behind the ampersand
  int base = 8;
  if (pos < text.size() && (text[pos] | 0x20) == 'h') {
    base = 16;
    ++pos;
  } else if (pos < text.size() && (text[pos] | 0x20) == 'o') {
    ++pos;
  }
  int64_t value = 0;
  for (; pos < text.size() && isDigitOfBase(text[pos], base); ++pos) {
    value = std::min(value * base + digitValue(text[pos]), kSaturation);
  }
  number.value = value;
  number.end = pos;
  return number;
}

// The 16-bit value of an integer field's text (blanks, tabs and line feeds
// already taken out), or the error that the text is.
std::variant<int16_t, ErrorCode> integerFieldValue(std::string_view text) {
  ReadNumber number = !text.empty() && text[0] == '&' ? readHexOrOctal(text) : readDecimal(text);
  bool inRange = number.value && *number.value >= -32768 && *number.value <= 32767;
  bool percentMark = number.end < text.size() && text[number.end] == '%';
  if (percentMark && (number.fractionForm || !inRange)) return ErrorCode::typeMismatch;
  if (!inRange) return ErrorCode::overflow;
  return static_cast<int16_t>(*number.value);
}

}  // namespace

DatabaseFieldReader::DatabaseFieldReader(const DataDirectory& directory, std::string_view fileName,
                                         std::function<void()> betweenBlocks)
    : fileName_(fileName), betweenBlocks_(std::move(betweenBlocks)) {
  std::optional<std::filesystem::path> path = directory.find(fileName);
  // Only a regular file is a data base file; a FIFO or device is never
  // opened, so that neither the open nor a read can block or have effects.
  struct stat status;
  if (!path || ::stat(path->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    fail(ErrorCode::fileNotFound);
  }
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) fail(ErrorCode::fileNotFound);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {  // replaced since the check
    ::close(fd);
    fail(ErrorCode::fileNotFound);
  }
  fd_ = fd;
}

DatabaseFieldReader::DatabaseFieldReader(std::shared_ptr<const HeldFile> file,
                                         std::function<void()> betweenBlocks)
    : fileName_(file->fileName()),
      held_(std::move(file)),
      betweenBlocks_(std::move(betweenBlocks)) {}

DatabaseFieldReader::~DatabaseFieldReader() { close(); }

std::shared_ptr<const HeldFile> DatabaseFieldReader::hold() const {
  if (held_) return held_;
  int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) fail(ErrorCode::deviceIoError);
  return std::make_shared<const HeldFile>(fd, fileName_);
}

void DatabaseFieldReader::fail(ErrorCode code) const { throw RunTimeError(code, fileName_); }

void DatabaseFieldReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_.reset();
  ended_ = true;
  position_ = filled_ = 0;  // nothing left at hand either
}

int DatabaseFieldReader::nextByte() {
  for (;;) {
    if (ended_) return kEnd;
    if (position_ == filled_) {
      if (betweenBlocks_) betweenBlocks_();
      ssize_t count;
      do {
        count = held_ ? ::pread(held_->fd(), buffer_.data(), buffer_.size(),
                                static_cast<off_t>(blockOffset_ + filled_))
                      : ::read(fd_, buffer_.data(), buffer_.size());
      } while (count < 0 && errno == EINTR);
      if (count < 0) fail(ErrorCode::deviceIoError);
      blockOffset_ += filled_;
      position_ = 0;
      filled_ = static_cast<std::size_t>(count);
      if (count == 0) ended_ = true;
      continue;
    }
    auto c = static_cast<unsigned char>(buffer_[position_]);
    if (c == 0) {
      ++position_;
    } else if (c == kFileEndMark) {
      ended_ = true;
    } else {
      return c;
    }
  }
}

void DatabaseFieldReader::skipBlanks() {
  while (peek() == ' ') take();
}

void DatabaseFieldReader::failAtEnd() {
  if (peek() == kEnd) fail(ErrorCode::inputPastEndOfFile);
}

void DatabaseFieldReader::cutTooLong(std::string& text) {
  text.resize(kLongestText + 1, ' ');
  ended_ = true;
  position_ = filled_ = 0;
}

void DatabaseFieldReader::consumeSeparator() {
  if (peek() == ',') {
    take();
  } else if (peek() == '\r') {
    take();
    if (peek() == '\n') take();
  }
}

namespace {

// The bytes that end a run of a field's text besides NUL and Ctrl-Z: those
// that end the field or are dropped from it.
constexpr std::string_view kQuotedRunEnds = "\"";
constexpr std::string_view kUnquotedRunEnds = ",\r\n";

bool endsRun(unsigned char c, std::string_view runEnds) {
  return c == 0 || c == kFileEndMark ||
         runEnds.find(static_cast<char>(c)) != std::string_view::npos;
}

// The length of the run at the start of [begin, end): sixteen bytes at a
// time where the processor has SSE2 (every x86-64 does).
std::size_t runLength(const char* begin, const char* end, std::string_view runEnds) {
  const char* at = begin;
#if defined(__SSE2__)
  const __m128i nul = _mm_setzero_si128();
  const __m128i controlZ = _mm_set1_epi8(static_cast<char>(kFileEndMark));
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, controlZ));
    for (char c : runEnds) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
    if (const int mask = _mm_movemask_epi8(hits))
      return static_cast<std::size_t>(at - begin + std::countr_zero(static_cast<unsigned>(mask)));
  }
#endif
  while (at < end && !endsRun(static_cast<unsigned char>(*at), runEnds)) ++at;
  return static_cast<std::size_t>(at - begin);
}

}  // namespace

void DatabaseFieldReader::appendRun(std::string& text, std::string_view runEnds) {
  const std::size_t length =
      runLength(buffer_.data() + position_, buffer_.data() + filled_, runEnds);
  text.append(buffer_.data() + position_, length);
  position_ += length;
}

std::string DatabaseFieldReader::readStringField() {
  std::string text;
  readStringField(text);
  return text;
}

void DatabaseFieldReader::readStringField(std::string& text) {
  skipBlanks();
  fieldOffset_ = blockOffset_ + position_;
  failAtEnd();
  text.clear();
  if (peek() == '"') {
    take();
    for (int c = peek(); c != kEnd; c = peek()) {
      if (c == '"') {
        take();
        break;
      }
      appendRun(text, kQuotedRunEnds);
      if (text.size() > kLongestText) return cutTooLong(text);
    }
    skipBlanks();
    consumeSeparator();
    return;
  }
  // A line feed does not end the field: it is dropped, and so is a carriage
  // return directly after it.
  bool afterLineFeed = false;
  // Blanks past the longest text, not kept: they stand behind `text` and
  // count only if something other than blanks follows them.
  std::size_t blanksBeyond = 0;
  for (int c = peek(); c != kEnd && c != ',' && (c != '\r' || afterLineFeed); c = peek()) {
    if (c == '\n' || c == '\r') {
      take();
      afterLineFeed = c == '\n';
      continue;
    }
    const std::size_t before = text.size();
    appendRun(text, kUnquotedRunEnds);
    afterLineFeed = false;
    // Only what would be left after the trimming counts towards the length:
    // leading blanks and tabs are dropped at once, trailing blanks kept back.
    text.erase(0, std::min(text.find_first_not_of(" \t"), text.size()));
    if (blanksBeyond > 0) {
      if (text.find_first_not_of(' ', before) != std::string::npos) {
        text.insert(before, std::min(blanksBeyond, kLongestText + 1),
                    ' ');  // they stand before the run
        return cutTooLong(text);
      }
      blanksBeyond += text.size() - before;
      text.resize(before);
    } else if (text.size() > kLongestText) {
      const std::size_t kept = text.find_last_not_of(' ') + 1;
      if (kept > kLongestText) return cutTooLong(text);
      blanksBeyond = text.size() - kept;
      text.resize(kept);
    }
  }
  consumeSeparator();
  // Trailing blanks go too (trailing tabs stay).
  text.erase(text.find_last_not_of(' ') + 1);
}

int16_t DatabaseFieldReader::readIntegerField() {
  skipBlanks();
  fieldOffset_ = blockOffset_ + position_;
  std::string& text = integerText_;
  text.clear();
  failAtEnd();
  bool afterLineFeed = false;
  for (int c = peek(); c != kEnd && c != ' ' && c != ',' && (c != '\r' || afterLineFeed);
       c = peek()) {
    take();
    afterLineFeed = c == '\n';
    if (c != '\n' && c != '\r' && c != '\t') text += static_cast<char>(c);
  }
  skipBlanks();
  consumeSeparator();
  std::variant<int16_t, ErrorCode> value = integerFieldValue(text);
  if (const ErrorCode* error = std::get_if<ErrorCode>(&value)) fail(*error);
  return std::get<int16_t>(value);
}

}  // namespace korvid
