// Outside text made visible for a message on a terminal.
#include "platform/visible_text.h"

#include <gtest/gtest.h>

namespace korvid {
namespace {

TEST(VisibleTextTest, ControlCharactersAndBytesNotUtf8AreWrittenByTheirCodes) {
  struct Case {
    std::string text;
    std::string visible;
  } cases[] = {
      {"/data/St\xC3\xA4mme.csv", "/data/St\xC3\xA4mme.csv"},  // UTF-8 letters as they are
      {"a\nb", "a<U+000A>b"},
      {"a\r\tb", "a<U+000D><U+0009>b"},
      {"\x1b[2J\x1b]0;title\x07", "<U+001B>[2J<U+001B>]0;title<U+0007>"},
      {std::string("nul\0end", 7), "nul<U+0000>end"},
      {"del\x7f", "del<U+007F>"},
      {"csi\xC2\x9B"
       "31m",
       "csi<U+009B>31m"},                // a C1 control, as UTF-8
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},  // the first character past C1
      {"latin1 \xE4 and \xFF", "latin1 <0xE4> and <0xFF>"},
      {"cut \xE2\x80", "cut <0xE2><0x80>"},  // a sequence that stops short
      {"\xC0\xAF", "<0xC0><0xAF>"},          // an overlong slash
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visibleText(c.text), c.visible) << c.visible;
    // What is visible stays so: a message may be made visible again.
    EXPECT_EQ(visibleText(c.visible), c.visible);
  }
  EXPECT_EQ(visiblePath(std::filesystem::path("dir\n") / "x\x1b.csv"), "dir<U+000A>/x<U+001B>.csv");
}

}  // namespace
}  // namespace korvid
