#include "matrix/database_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace korvid {
namespace {

std::string codePointText(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Decodes one UTF-8 sequence at `position`; nothing for a malformed one
// (a stray continuation byte, a truncated, overlong or surrogate sequence).
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& position) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(position);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || position + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    unsigned char next = byte(position + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  position += static_cast<std::size_t>(length);
  return c;
}

}  // namespace

Cp437Text utf8ToCp437(std::string_view utf8) {
  Cp437Text result;
  std::size_t position = 0;
  while (position < utf8.size()) {
    std::size_t start = position;
    std::optional<char32_t> c = decodeUtf8(utf8, position);
    if (!c) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "not UTF-8 text (byte 0x%02X at byte %zu)",
                    static_cast<unsigned>(static_cast<unsigned char>(utf8[start])), start + 1);
      result.error = buffer;
      return result;
    }
    std::optional<uint8_t> code = *c < 0x20 || *c == 0x7F ? std::nullopt : unicodeToCp437(*c);
    if (!code) {
      result.error = *c < 0x20 || *c == 0x7F
                         ? "a control character (" + codePointText(*c) + ")"
                         : "the character " + std::string(utf8.substr(start, position - start)) + " (" +
                               codePointText(*c) + ") has no code in code page 437";
      return result;
    }
    result.text += static_cast<char>(*code);
  }
  return result;
}

std::optional<std::string> nameFault(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kLongestName)
    return "the name has " + std::to_string(name.size()) + " characters, more than " + std::to_string(kLongestName);
  if (name.find('"') != std::string_view::npos) return "a data base name cannot hold a double quote";
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20)
      return "the name holds the character " + cp437ToUtf8(std::string(1, c)) + ", control code " +
             std::to_string(static_cast<int>(c)) + ", which a data base name cannot hold";
  return std::nullopt;
}

std::string databaseNameField(std::string_view name) {
  bool quoted = name.find(',') != std::string_view::npos ||
                (!name.empty() && (name.front() == ' ' || name.back() == ' '));
  return quoted ? "\"" + std::string(name) + "\"" : std::string(name);
}

std::string nameFileText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += databaseNameField(name) + "\r\n";
  return text;
}

std::string matrixFileText(const std::vector<std::vector<int16_t>>& percent) {
  std::string text;
  for (const std::vector<int16_t>& row : percent) {
    for (std::size_t t = 0; t < row.size(); ++t) {
      if (t > 0) text += ',';
      text += std::to_string(row[t]);
    }
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  char buffer[65536];
  ssize_t count;
  while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0) {
      if (errno == EINTR) continue;
      std::string fault = std::strerror(errno);
      ::close(fd);
      return fault;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace korvid
