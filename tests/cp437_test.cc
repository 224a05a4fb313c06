#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace korvid {
namespace {

TEST(Cp437Test, BoxDrawingCodesOfTheTitle) {
  struct Case {
    uint8_t code;
    const char* utf8;
  } cases[] = {{183, "╖"}, {186, "║"}, {189, "╜"}, {196, "─"}, {205, "═"}, {211, "╙"}, {214, "╓"}};
  for (const Case& c : cases)
    EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(c.code))), c.utf8);
}

TEST(Cp437Test, ControlCodesShowAsGlyphsNeverRaw) {
  for (int code = 0; code < 256; ++code) {
    std::string utf8 = cp437ToUtf8(std::string(1, static_cast<char>(code)));
    ASSERT_FALSE(utf8.empty());
    unsigned char first = static_cast<unsigned char>(utf8[0]);
    EXPECT_TRUE(first >= 32 && first != 127) << code;
  }
  EXPECT_EQ(cp437ToUtf8("\x1b[2J"), "←[2J");
}

TEST(Cp437Test, EveryCodeRoundTrips) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign has no code
  EXPECT_EQ(unicodeToCp437(U'\n'), std::nullopt);
}

// Printer text keeps CR and LF as the line ends they are, alone or paired;
// every other code shows as its glyph.
TEST(Cp437Test, PrinterTextKeepsLineEndsAndShowsOtherCodesAsGlyphs) {
  struct Case {
    std::string_view bytes;
    std::string_view utf8;
  } cases[] = {
      {"AB\r\n", "AB\r\n"},
      {"\xCD\xBA\x81", "\u2550\u2551\u00FC"},
      {"\x0c\x1b\x07", "\u2640\u2190\u2022"},  // form feed, Esc, bell: glyphs, never raw
      {"\n\r", "\n\r"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(printerTextToUtf8(c.bytes), c.utf8) << c.bytes;
}

// The whole character of `bytes`, or nothing when the decoder refuses a
// byte or the bytes end before the character does.
std::optional<char32_t> decodeOne(std::string_view bytes) {
  Utf8Decoder decoder;
  if (bytes.empty() || !decoder.start(static_cast<uint8_t>(bytes[0]))) return std::nullopt;
  for (std::size_t i = 1; i < bytes.size(); ++i)
    if (!decoder.add(static_cast<uint8_t>(bytes[i]))) return std::nullopt;
  if (!decoder.complete()) return std::nullopt;
  return decoder.character();
}

TEST(Utf8DecoderTest, TakesWellFormedCharactersOnlyAtEveryBoundary) {
  struct Case {
    const char* bytes;
    std::optional<char32_t> character;
  } cases[] = {
      {"A", U'A'},
      {"\x7F", U'\x7F'},
      {"\xC2\x80", U'\x80'},
      {"\xDF\xBF", U'\x7FF'},
      {"\xE0\xA0\x80", U'\x800'},
      {"\xED\x9F\xBF", U'\xD7FF'},
      {"\xEE\x80\x80", U'\xE000'},
      {"\xF0\x90\x80\x80", U'\x10000'},
      {"\xF4\x8F\xBF\xBF", U'\x10FFFF'},
      {"\x80", std::nullopt},              // a continuation byte first
      {"\xC0\x80", std::nullopt},          // overlong
      {"\xC1\xBF", std::nullopt},          // overlong
      {"\xE0\x9F\xBF", std::nullopt},      // overlong
      {"\xF0\x8F\xBF\xBF", std::nullopt},  // overlong
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"\xF5\x80\x80\x80", std::nullopt},
      {"\xFF", std::nullopt},
      // clang-format off
      {"\xC3" "A", std::nullopt},           // a character cut short
      {"\xE2\x82", std::nullopt},           // bytes ending too soon
      {"\xC3\xA9\x80", std::nullopt},       // a continuation after the end
  };
  // clang-format on
  for (const Case& c : cases) {
    std::optional<char32_t> decoded = decodeOne(c.bytes);
    EXPECT_EQ(decoded, c.character) << testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace korvid
