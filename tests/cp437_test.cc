#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace korvid {
namespace {

TEST(Cp437Test, BoxDrawingCodesOfTheTitle) {
  struct Case {
    uint8_t code;
    const char* utf8;
  } cases[] = {{183, "╖"}, {186, "║"}, {189, "╜"}, {196, "─"}, {205, "═"}, {211, "╙"}, {214, "╓"}};
  for (const Case& c : cases) EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(c.code))), c.utf8);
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

}  // namespace
}  // namespace korvid
