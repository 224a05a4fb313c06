// Code page 437, the character set of the PC text screen, and Unicode.
#ifndef KORVID_PLATFORM_CP437_H_
#define KORVID_PLATFORM_CP437_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvid {

// The glyph the PC screen shows for a code; control codes 1..31 and 127 show
// their glyphs (a smiling face, a heart, ...), code 0 a blank.
char32_t cp437ToUnicode(uint8_t code);

// The code of a Unicode character, or nothing when code page 437 has none.
// Printable ASCII maps to itself; control characters are not mapped.
std::optional<uint8_t> unicodeToCp437(char32_t character);

void appendUtf8(std::string& out, char32_t character);
// Every code as its glyph in UTF-8.
std::string cp437ToUtf8(std::string_view text);

}  // namespace korvid

#endif  // KORVID_PLATFORM_CP437_H_
