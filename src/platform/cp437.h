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

// Reads one UTF-8 character a byte at a time, accepting only well-formed
// sequences: no overlong forms, no surrogates, nothing above U+10FFFF.
class Utf8Decoder {
 public:
  // The first byte of a character: false when it starts none (a
  // continuation byte, 0xC0, 0xC1, 0xF5..0xFF). An ASCII byte is a whole
  // character.
  bool start(uint8_t byte);
  // The next byte of a started character: false when it cannot continue it
  // (the character is then malformed and the byte not part of it).
  bool add(uint8_t byte);
  bool complete() const { return remaining_ == 0; }
  // The character, once complete.
  char32_t character() const { return character_; }

 private:
  char32_t character_ = 0;
  int remaining_ = 0;                       // continuation bytes still to come
  uint8_t lowest_ = 0x80, highest_ = 0xBF;  // the range of the next one
};
// The well-formed UTF-8 character at `position`, which is moved past it;
// nothing, with `position` unmoved, where none starts there (a stray
// continuation byte, a truncated, overlong or surrogate sequence).
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& position);

// Every code as its glyph in UTF-8.
std::string cp437ToUtf8(std::string_view text);
// Text sent to a printer, for a file or a program to read: each code as its
// glyph in UTF-8, but CR and LF kept as the line ends they are.
std::string printerTextToUtf8(std::string_view bytes);

}  // namespace korvid

#endif  // KORVID_PLATFORM_CP437_H_
