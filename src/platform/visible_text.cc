/*
 * Walks the input one decoded character at a time: visibleText loops over appendVisibleCharacter,
 * which copies a character through or writes its name in angle brackets, and returns where the
 * next one starts.
 */
#include "platform/visible_text.h"

#include <cstdio>
#include <optional>

#include "platform/cp437.h"

namespace korvid {

std::string codePointName(char32_t character) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(character));
  return buffer;
}

std::string byteName(char byte) {
  char buffer[8];
  // Without the step through unsigned char a negative char would sign-extend: the byte FF would
  // print as 0xFFFFFFFF.
  std::snprintf(buffer, sizeof buffer, "0x%02X",
                static_cast<unsigned>(static_cast<unsigned char>(byte)));
  return buffer;
}

std::size_t appendVisibleCharacter(std::string_view text, std::size_t position, std::string& out) {
  const std::size_t start = position;
  std::optional<char32_t> character = decodeUtf8(text, position);
  if (!character) {
    out += "<" + byteName(text[start]) + ">";
    // Exactly one byte is passed over, wherever decodeUtf8 left position, so the loop in
    // visibleText moves on.
    return start + 1;
  }
  if (*character < 0x20 || (*character >= 0x7F && *character < 0xA0))
    out += "<" + codePointName(*character) + ">";
  else
    out += text.substr(start, position - start);
  return position;
}

std::string visibleText(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for (std::size_t position = 0; position < text.size();)
    position = appendVisibleCharacter(text, position, visible);
  return visible;
}

std::string visiblePath(const std::filesystem::path& path) { return visibleText(path.native()); }

}  // namespace korvid
