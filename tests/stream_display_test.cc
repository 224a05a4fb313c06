#include "platform/stream_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

#include "console/fatal_error.h"
#include "console/screen_output.h"
#include "dialogue/keyboard.h"
#include "display_channel.h"
#include "support/scripted_keys.h"

namespace korvid {
namespace {

struct StreamRig {
  StreamRig() { console.setSoftKeyLine(false); }
  DisplayChannel channel;
  StreamDisplay display{channel.writeEnd()};
  ScriptedKeys keys;
  Console console{display, keys};
};

TEST(StreamDisplayTest, BytesOfASmallSessionWithAWrappedLineAndAScroll) {
  StreamRig rig;
  Console& c = rig.console;
  c.clearScreen();  // nothing written yet: no line to end
  c.locateCursor(std::nullopt, std::nullopt, 0);
  c.tabTo(3);
  c.printText(charText(214) + charText(205) + charText(183));
  c.locateCursor(25, 1);  // the cursor moves off a line with text on it
  c.printText("Hit any key");
  c.beep();
  c.clearScreen();
  c.clearScreen();  // the line is already ended
  for (int n = 1; n <= 26; ++n) c.printText("L" + std::to_string(n), Separator::endOfLine);
  c.printText(std::string(85, 'W'), Separator::endOfLine);
  c.printText(std::string(80, 'E'), Separator::endOfLine);
  c.printText("NAME? ");
  // Line entry draws and erases on the screen; only the finished line counts.
  c.drawCell(24, 7, 'X');
  c.drawCell(24, 7, ' ');
  c.finishTypedLine("ABC", 24, 10);
  c.endLine();
  c.printText("DATA " + charText(27) + "[2J" + charText(7) + charText(10) + charText(0) + "|");
  EXPECT_TRUE(rig.channel.takeWrites().empty()) << "nothing is written before the flush";

  c.flush();
  std::vector<std::string> writes = rig.channel.takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  std::string expected = "  ╓═╖\nHit any key\n";
  for (int n = 1; n <= 26; ++n) expected += "L" + std::to_string(n) + "\n";
  expected +=
      std::string(80, 'W') + "\n" + std::string(5, 'W') + "\n" + std::string(80, 'E') + "\n";
  expected += "NAME? ABC\nDATA ←[2J•◙ |";  // a character 10 is no line break
  EXPECT_EQ(writes[0], expected);

  c.flush();
  EXPECT_TRUE(rig.channel.takeWrites().empty()) << "a flush with nothing new writes nothing";
}

// A typed line wraps in the transcript where it wraps on the screen, and a
// line that ends in column 80 leaves its break pending like printed text.
TEST(StreamDisplayTest, ATypedLinePastColumnEightyWrapsAsOnTheScreen) {
  struct Case {
    std::string prompt;
    std::size_t typed;
  };
  const Case cases[] = {
      {"*WHAT IS YOUR STRAIN NUMBER* ", 50},  // 31 + 50: one character on the next row
      {"*WHAT IS YOUR STRAIN NUMBER* ", 49},  // ends in column 80
      {"*WHICH # DO YOU WANT*", 58},          // ends in column 81
      {"*WHAT IS YOUR STRAIN NUMBER* ", 255},
      {std::string(80, '-'), 3},  // the prompt's "? " starts the next row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt + " with " + std::to_string(c.typed) + " characters");
    StreamRig rig;
    std::string typed(c.typed, 'x');
    typed.back() = 'y';
    rig.keys.type(typed + "\n");
    EXPECT_EQ(readTextLine(rig.console, c.prompt), typed);
    rig.console.printText("NEXT", Separator::endOfLine);
    rig.console.flush();
    std::string shown = c.prompt + "? " + typed;
    std::string expected;
    for (std::size_t at = 0; at < shown.size(); at += kScreenColumns)
      expected += shown.substr(at, kScreenColumns) + "\n";
    expected += "NEXT\n";
    EXPECT_EQ(rig.channel.takeBytes(), expected);
  }
}

TEST(StreamDisplayTest, TheDestructorWritesWhatIsLeft) {
  DisplayChannel channel;
  {
    StreamDisplay display(channel.writeEnd());
    display.character('O');
    display.character('K');
    display.lineBreak();
  }
  EXPECT_EQ(channel.takeBytes(), "OK\n");
}

TEST(StreamDisplayTest, AnOutputThatCannotBeWrittenIsReported) {
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0) << "this test needs /dev/full";
  {
    StreamDisplay display(full);
    display.character('x');
    EXPECT_EQ(display.outputError(), 0);
    display.flush();
    EXPECT_EQ(display.outputError(), ENOSPC);
  }
  close(full);
}

// Nothing can be shown, so the run ends at its first wait for a key rather
// than taking keys blind.
TEST(StreamDisplayTest, AnOutputThatCannotBeWrittenEndsTheRunAtTheFirstWait) {
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0) << "this test needs /dev/full";
  {
    StreamDisplay display(full);
    ScriptedKeys keys;
    keys.type("yn");
    Console console(display, keys);
    console.printText("QUESTION?");
    EXPECT_THROW(console.readKey(), OutputLost);
    EXPECT_EQ(keys.remaining(), 2u);
  }
  close(full);
}

}  // namespace
}  // namespace korvid
