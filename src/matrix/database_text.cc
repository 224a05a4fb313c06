/*
 * Converts UTF-8 text to code page 437, checks names, writes names and percentages as CR LF lines
 * and reads files into memory. The functions share no state, but their order matters: nameFault
 * and databaseNameField work on single-byte text such as utf8ToCp437 returns, and
 * databaseNameField relies on double quotes having been refused before. The checks and readers
 * return the fault as text, or nothing on success.
 */
#include "matrix/database_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/cp437.h"
#include "platform/visible_text.h"

namespace korvid {

Cp437Text utf8ToCp437(std::string_view utf8) {
  Cp437Text result;
  std::size_t position = 0;
  while (position < utf8.size()) {
    std::size_t start = position;
    std::optional<char32_t> c = decodeUtf8(utf8, position);
    if (!c) {
      // Bytes are numbered from 1. The text converted before the fault stays in the result, so
      // callers must look at the error first.
      result.error = "not UTF-8 text (byte " + byteName(utf8[start]) + " at byte " +
                     std::to_string(start + 1) + ")";
      return result;
    }
    std::optional<uint8_t> code = *c < 0x20 || *c == 0x7F ? std::nullopt : unicodeToCp437(*c);
    if (!code) {
      result.error = *c < 0x20 || *c == 0x7F
                         ? "a control character (" + codePointName(*c) + ")"
                         : "the character " + std::string(utf8.substr(start, position - start)) +
                               " (" + codePointName(*c) + ") has no code in code page 437";
      return result;
    }
    result.text += static_cast<char>(*code);
  }
  return result;
}

std::string quotedCell(std::string_view utf8) {
  std::string quoted = "\"";
  std::size_t position = 0;
  std::size_t characters = 0;
  while (position < utf8.size()) {
    // Compared before counting, so a text of exactly kLongestQuote characters is quoted whole.
    // With a limit of 3, a text of 5 stops at its fourth character: `all` starts at 3 and the loop
    // adds 2.
    if (characters++ == kLongestQuote) {
      std::size_t all = characters - 1;
      while (position < utf8.size()) {
        std::size_t start = position;
        // A byte that does not decode counts as one character, and stepping past it keeps the loop
        // moving.
        if (!decodeUtf8(utf8, position)) position = start + 1;
        ++all;
      }
      return quoted + "\"... (" + std::to_string(all) + " characters)";
    }
    position = appendVisibleCharacter(utf8, position, quoted);
  }
  return quoted + "\"";
}

std::optional<std::string> nameFault(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kLongestName)
    return "the name has " + std::to_string(name.size()) + " characters, more than " +
           std::to_string(kLongestName);
  if (name.find('"') != std::string_view::npos)
    return "a data base name cannot hold a double quote";
  // Without the cast, a signed char would make codes from 0x80 up negative, and letters such as
  // 0x84 would count as control codes.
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

std::optional<std::string> readFileBytesUpTo(const std::filesystem::path& path, std::string& text,
                                             std::size_t mostBytes, std::string_view fileKind) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  char buffer[65536];
  ssize_t count;
  while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may change errno.
      std::string fault = std::strerror(errno);
      ::close(fd);
      return fault;
    }
    text.append(buffer, static_cast<std::size_t>(count));
    // Checked after each append: exactly `mostBytes` passes, and the text overshoots by at most
    // one buffer. Bytes already in `text` count too.
    if (text.size() > mostBytes) {
      ::close(fd);
      text.clear();
      text.shrink_to_fit();
      return "it holds more than " + std::to_string(mostBytes) + " bytes, more than any " +
             std::string(fileKind);
    }
  }
  ::close(fd);
  return std::nullopt;
}

std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string& text) {
  // No string can exceed this limit, so size is never refused here.
  return readFileBytesUpTo(path, text, std::numeric_limits<std::size_t>::max(), "file");
}

std::optional<std::string> readMatrixFileBytes(const std::filesystem::path& path,
                                               std::string& text) {
  return readFileBytesUpTo(path, text, kLargestMatrixFileBytes, "matrix file");
}

}  // namespace korvid
