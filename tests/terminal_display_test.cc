#include "platform/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "ansi_terminal.h"
#include "console/screen_output.h"
#include "display_channel.h"
#include "platform/cp437.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace korvid {
namespace {

// Sends the cells to the display under test and to a virtual display that
// keeps the screen to compare with; the transcript is the virtual display's.
class TeeDisplay : public Display, public CellScreen {
 public:
  TeeDisplay(VirtualDisplay& kept, TerminalDisplay& tested) : kept_(kept), tested_(tested) {}
  CellScreen* cellScreen() override { return this; }
  TranscriptFlow* transcriptFlow() override { return kept_.transcriptFlow(); }
  void flush() override { kept_.flush(), tested_.flush(); }

  void putCell(int row, int column, uint8_t code) override {
    kept_.putCell(row, column, code), tested_.putCell(row, column, code);
  }
  void scrollUp() override { kept_.scrollUp(), tested_.scrollUp(); }
  void clearAll() override { kept_.clearAll(), tested_.clearAll(); }
  void placeCursor(int row, int column, CursorShape shape) override {
    kept_.placeCursor(row, column, shape), tested_.placeCursor(row, column, shape);
  }
  void bell() override { kept_.bell(), tested_.bell(); }

 private:
  VirtualDisplay& kept_;
  TerminalDisplay& tested_;
};

// A console drawing on a terminal display whose bytes go through a small
// terminal of the given size, with the screen kept beside it.
struct TerminalRig {
  explicit TerminalRig(TerminalSize initial)
      : size(initial), terminal(initial.rows, initial.columns) {
    terminal.feed("$ korvid\r\n");  // the shell's command line above the cursor
    console.setSoftKeyLine(false);
  }

  // Flushes the console; what it writes, in one piece, goes to the terminal.
  std::string show() {
    console.flush();
    std::vector<std::string> writes = channel.takeWrites();
    // None is fine too, when the flush has nothing to change. Two or more would let a half-drawn
    // screen be seen between them.
    EXPECT_LE(writes.size(), 1u) << "a flush writes in one piece";
    std::string bytes;
    for (const std::string& write : writes) bytes += write;
    terminal.feed(bytes);
    return bytes;
  }
  // Does not flush: it is for bytes already written, by a direct flush of the display or by
  // restoreTerminalOutput().
  void feedWrites() { terminal.feed(channel.takeBytes()); }

  // The display learns of the new size only when it asks at its next flush, while the emulator
  // changes at once, as a real terminal would.
  void resize(TerminalSize newSize) {
    size = newSize;
    resized = true;
    terminal.resize(newSize.rows, newSize.columns);
  }

  // The screen row terminal row t must show (0: a row above the screen):
  // the 25 rows at the bottom of the terminal; on fewer rows the bottom rows
  // 1..24, with row 25 on the last row while row 24 is blank.
  int screenRowOn(int t) const {
    // With 40 rows the screen starts at terminal row 16: t = 15 gives 0, 16 gives 1 and 40 gives
    // 25.
    if (size.rows >= kScreenRows) return std::max(t - (size.rows - kScreenRows), 0);
    // With 24 rows, rows 1 to 23 show the screen rows of the same number; the last row is decided
    // below.
    if (t < size.rows) return t + kScrollRows - size.rows;
    return screen.trimmedRow(24).empty() && !screen.trimmedRow(25).empty() ? 25 : 24;
  }
  // Where the cursor stands for a screen row (terminals of 24 rows or more).
  int terminalRowOf(int screenRow) const {
    // With 30 rows screen row 24 stands on terminal row 29. With 24 rows both 24 and 25 stand on
    // the last one.
    return size.rows >= kScreenRows ? screenRow + size.rows - kScreenRows
                                    : std::min(screenRow, size.rows);
  }
  // Screen row r as the terminal must show it: cut to its width, in UTF-8.
  std::string expectedRow(int r) const {
    // The cut is made before the conversion, while one byte is still one column; in UTF-8 a glyph
    // can take several bytes. Blanks are trimmed after the cut, since it can leave new ones at the
    // end.
    std::string cells =
        screen.row(r).substr(0, static_cast<std::size_t>(std::min(size.columns, kScreenColumns)));
    cells.erase(cells.find_last_not_of(' ') + 1);
    return cp437ToUtf8(cells);
  }
  void expectScreenShown() const {
    for (int t = 1; t <= size.rows; ++t)
      if (int r = screenRowOn(t)) {
        EXPECT_EQ(terminal.row(t), expectedRow(r)) << "terminal row " << t << ", screen row " << r;
      }
  }

  // The order of the members matters. The channel, the size and the flag must exist before the
  // display that uses them, both displays before the tee, and the tee and the keys before the
  // console. In reverse, the display is destroyed before the channel, so its closing bytes still
  // have somewhere to go.
  DisplayChannel channel;
  TerminalSize size;
  bool resized = false;
  AnsiTerminal terminal;
  // Both callbacks hold the rig's address, so a rig must stay where it was built. The second one
  // clears the flag as it reports it, so that one resize is announced once.
  TerminalDisplay display{channel.writeEnd(), [this] { return size; },
                          [this] { return std::exchange(resized, false); }};
  VirtualDisplay screen;
  TeeDisplay tee{screen, display};
  ScriptedKeys keys;
  Console console{tee, keys};
};

std::string numbered(int n) {
  return std::string("LINE ") + (n < 10 ? "0" : "") + std::to_string(n);
}

// Fills rows 1 to 18 without scrolling and ends in row 25, which leaves blank rows between. The
// box stands in columns 7 to 70, with 62 columns inside its borders.
void printTitleLikeScreen(Console& c) {
  c.clearScreen();
  c.locateCursor(std::nullopt, std::nullopt, 0);
  c.tabTo(20);
  c.printText(repeatText(15, 205) + " D L W " + repeatText(15, 205), Separator::endOfLine);
  c.endLine();
  c.tabTo(7);
  c.printText(charText(214) + repeatText(62, 196) + charText(183), Separator::endOfLine);
  for (int line = 1; line <= 12; ++line) {
    c.tabTo(7);
    std::string notice = line % 4 == 0 ? "" : "notice line " + std::to_string(line);
    c.printText(
        charText(186) + notice + spaceText(62 - static_cast<int>(notice.size())) + charText(186),
        Separator::endOfLine);
  }
  c.tabTo(7);
  c.printText(charText(211) + repeatText(62, 196) + charText(189), Separator::endOfLine);
  c.endLine();
  c.tabTo(27);
  c.printText("a one-line notice", Separator::endOfLine);
  c.locateCursor(25, 1);
  c.printText("Hit any key to continue ...");
}

// How many blank rows reach the scrollback depends on the terminal's height, so they are left out
// of the comparison, together with the shell's command line.
std::vector<std::string> nonEmpty(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& line) { return line.empty() || line == "$ korvid"; });
  return lines;
}

TEST(TerminalDisplayTest, TheTerminalShowsTheScreenAndTheScrollbackKeepsTheSession) {
  // One size fits the screen exactly, one is a row short and one has room to spare.
  for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{24, 80}, TerminalSize{40, 100}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    TerminalRig rig(size);
    Console& c = rig.console;

    printTitleLikeScreen(c);
    rig.show();
    rig.expectScreenShown();
    // The title screen switched the cursor off, yet it still has to stand behind the message of 27
    // characters, in column 28.
    EXPECT_FALSE(rig.terminal.cursorVisible());
    EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()),
              std::pair(rig.terminalRowOf(25), 28));
    std::vector<std::string> session;
    // Taken now, because the next clearScreen wipes the reference screen.
    for (int r = 1; r <= kScreenRows; ++r) session.push_back(cp437ToUtf8(rig.screen.trimmedRow(r)));

    c.clearScreen();
    for (int n = 1; n <= 30; ++n) c.printText(numbered(n), Separator::endOfLine);
    c.printText(std::string(100, 'W'), Separator::endOfLine);  // wraps after column 80
    c.printText(std::string(80, 'E'), Separator::endOfLine);   // fills its row exactly
    c.printText("NEXT");
    rig.show();
    rig.expectScreenShown();
    EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()),
              std::pair(rig.terminalRowOf(24), 5));

    for (int n = 1; n <= 30; ++n) session.push_back(numbered(n));
    session.insert(session.end(),
                   {std::string(80, 'W'), std::string(20, 'W'), std::string(80, 'E'), "NEXT"});
    // Scrollback and visible rows together must hold each line once and in order; a line lost or
    // drawn twice while scrolling would show here.
    std::vector<std::string> seen = rig.terminal.scrollback();
    for (int t = 1; t <= size.rows; ++t) seen.push_back(rig.terminal.row(t));
    EXPECT_EQ(nonEmpty(seen), nonEmpty(session));

    // With row 25 in use, rows 1..24 scroll under it.
    c.locateCursor(25, 1);
    c.printText("STATUS");
    rig.show();
    c.locateCursor(24, 1);
    // Ending a line in row 24 scrolls rows 1 to 24 while row 25 keeps STATUS.
    c.printText("SCROLLS", Separator::endOfLine);
    std::string bytes = rig.show();
    rig.expectScreenShown();
    // However row 25 was held in place, the terminal must be left scrolling as a whole, or later
    // output would scroll only a part of it.
    EXPECT_TRUE(rig.terminal.wholeScreenScrolls());
    EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()),
              std::pair(rig.terminalRowOf(24), 1));
    // With 24 rows the last row is shared by rows 24 and 25, so drawing STATUS again is allowed
    // there.
    if (size.rows >= kScreenRows) {
      EXPECT_EQ(bytes.find("STATUS"), std::string::npos)
          << "row 25 stays where it is, it is not drawn again";
    }
  }
}

TEST(TerminalDisplayTest, BytesOfASmallScreenWithAWrappedLineAndAScroll) {
  TerminalRig rig({25, 80});
  // Drawn on directly, so rig.screen stays blank and expectScreenShown() would be of no use here.
  TerminalDisplay& d = rig.display;
  d.clearAll();
  for (int column = 1; column <= 80; ++column) d.putCell(23, column, 'W');
  d.putCell(24, 1, 'A');
  d.putCell(24, 2, 'B');
  d.scrollUp();
  d.placeCursor(24, 1, CursorShape::hidden);
  d.bell();
  EXPECT_TRUE(rig.channel.takeWrites().empty()) << "nothing is written before the flush";
  d.flush();
  std::vector<std::string> writes = rig.channel.takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  // The flush draws the rows where they stood before the scroll: W in row 23, AB in row 24. Of the
  // two newlines the first reaches row 25 and the second scrolls, which moves them to rows 22 and
  // 23. The cursor then goes up one row to 24 and is hidden.
  EXPECT_EQ(writes[0], "\r" + std::string(25, '\n') +
                           "\x1b[H\x1b[J" +                       // scrolls the shell's lines away
                           "\x1b[23;1H" + std::string(80, 'W') +  // wrap pending after column 80:
                           "\r\nAB" +                             // CR ends it before the next row
                           "\r\n\n" +  // one newline at the last row scrolls
                           "\a\x1b[1A\x1b[?25l");
  rig.terminal.feed(writes[0]);
  EXPECT_EQ(rig.terminal.rows(22, 25),
            (std::vector<std::string>{std::string(80, 'W'), "AB", "", ""}));
  EXPECT_EQ(rig.terminal.bells(), 1);
}

TEST(TerminalDisplayTest, TheCursorIsPlacedRightAfterTheLastColumnWasWritten) {
  // Writing column 80 leaves the terminal's wrap pending, where relative
  // moves count from a column the display cannot know.
  TerminalRig rig({25, 80});
  for (int column = 1; column <= 80; ++column) rig.display.putCell(1, column, 'F');
  rig.display.placeCursor(1, 5, CursorShape::thin);
  rig.display.flush();
  rig.feedWrites();
  EXPECT_EQ(rig.terminal.row(1), std::string(80, 'F'));
  EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()), std::pair(1, 5));
}

TEST(TerminalDisplayTest, ATallerTerminalShowsEarlierRowsAboveTheScreen) {
  TerminalRig rig({30, 80});
  Console& c = rig.console;
  c.clearScreen();
  for (int n = 1; n <= 30; ++n) c.printText(numbered(n), Separator::endOfLine);
  rig.show();
  std::vector<std::string> expected;
  for (int n = 3; n <= 30; ++n) expected.push_back(numbered(n));
  expected.insert(expected.end(), {"", ""});
  EXPECT_EQ(rig.terminal.rows(1, 30), expected);
  EXPECT_EQ(rig.terminal.scrollback(),
            (std::vector<std::string>{"$ korvid", "", numbered(1), numbered(2)}));

  // Clearing pushes the rows in use into the scrollback; blank rows above a
  // screen are not pushed with it.
  c.clearScreen();
  c.printText("ONE SCREEN");
  rig.show();
  c.clearScreen();
  rig.show();
  std::vector<std::string> scrollback = rig.terminal.scrollback();
  // Keeps size() - 2 from wrapping round on a short scrollback.
  ASSERT_GE(scrollback.size(), 2u);
  EXPECT_EQ(scrollback[scrollback.size() - 2], numbered(30));
  EXPECT_EQ(scrollback.back(), "ONE SCREEN");
  EXPECT_EQ(nonEmpty(rig.terminal.rows(1, 30)), std::vector<std::string>{});
}

TEST(TerminalDisplayTest, On24RowsRowTwentyFiveTakesTheLastRowWhileRowTwentyFourIsBlank) {
  TerminalRig rig({24, 80});
  Console& c = rig.console;
  c.clearScreen();
  c.printText("TOP", Separator::endOfLine);
  c.locateCursor(25, 1);
  c.printText("Hit any key to continue ...");
  rig.show();
  EXPECT_EQ(rig.terminal.row(1), "TOP");
  EXPECT_EQ(rig.terminal.row(24), "Hit any key to continue ...");
  EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()), std::pair(24, 28));

  // Text in row 24 takes the shared last row back from the message in row 25.
  c.locateCursor(24, 1);
  c.printText("ROW 24");
  rig.show();
  EXPECT_EQ(rig.terminal.row(24), "ROW 24");
}

TEST(TerminalDisplayTest, ControlCodesFromDataShowAsGlyphsAndBoxDrawingIsRight) {
  TerminalRig rig({25, 80});
  TerminalDisplay& d = rig.display;
  int column = 1;
  // Sent as they are, 27 [ 2 J would clear the terminal and 7 would ring it; each has to appear as
  // its code page 437 glyph, and 0 as a blank. The int{...} gives the list a single element type,
  // which the loop needs.
  for (int code : {27, int{'['}, int{'2'}, int{'J'}, 7, 13, 10, 0, 127, 155, 8, 9})
    d.putCell(1, column++, static_cast<uint8_t>(code));
  column = 1;
  for (int code : {214, 196, 183, 186, 211, 189, 205})
    d.putCell(2, column++, static_cast<uint8_t>(code));
  d.flush();
  rig.feedWrites();
  EXPECT_EQ(rig.terminal.row(1), "←[2J•♪◙ ⌂¢◘○");
  EXPECT_EQ(rig.terminal.row(2), "╓─╖║╙╜═");
  EXPECT_EQ(rig.terminal.bells(), 0);
}

TEST(TerminalDisplayTest, AResizeRedrawsTheWholeScreenAtTheNextFlush) {
  TerminalRig rig({25, 80});
  Console& c = rig.console;
  c.clearScreen();
  for (int n = 1; n <= 5; ++n) c.printText(numbered(n), Separator::endOfLine);
  // Not ended, so AFTER reaches row 7 only by the wrap behind column 80.
  c.printText(std::string(80, 'E'));
  c.printText("AFTER", Separator::endOfLine);
  rig.show();

  rig.resize({30, 100});
  rig.show();
  rig.expectScreenShown();
  // On 30 rows the screen begins at row 6. The redraw leaves the rows above it blank and does not
  // bring earlier output back.
  EXPECT_EQ(nonEmpty(rig.terminal.rows(1, 5)), std::vector<std::string>{});

  // Narrower than the screen: the columns past the edge are not drawn and
  // nothing wraps into the next row.
  rig.resize({24, 70});
  rig.show();
  rig.expectScreenShown();
  EXPECT_EQ(rig.terminal.row(6), std::string(70, 'E'));
  EXPECT_EQ(rig.terminal.row(7), "AFTER");
}

// A stop gives the terminal back (restoreTerminalOutput); the shell writes
// its lines; the continue asks for a redraw, which brings back the whole
// screen and the cursor as the program had it.
TEST(TerminalDisplayTest, AContinueAfterAStopRedrawsTheScreenAndTheCursorShape) {
  TerminalRig rig({25, 80});
  Console& c = rig.console;
  c.clearScreen();
  c.locateCursor(std::nullopt, std::nullopt, 0);
  for (int n = 1; n <= 3; ++n) c.printText(numbered(n), Separator::endOfLine);
  c.printText("QUESTION?");
  rig.show();

  // Takes no display as argument but acts on the one in use, so its bytes arrive in this rig's
  // channel.
  restoreTerminalOutput();
  rig.feedWrites();
  // The display does not see these lines, so its idea of the terminal's rows and cursor no longer
  // holds; only a full redraw can put that right.
  rig.terminal.feed("\r\n[1]+  Stopped  korvid\r\n$ fg\r\nkorvid\r\n");
  ASSERT_TRUE(rig.terminal.cursorVisible());

  rig.resized = true;  // the continue's request, as a resize makes it
  rig.show();
  rig.expectScreenShown();
  EXPECT_EQ(nonEmpty(rig.terminal.rows(1, 25)),
            (std::vector<std::string>{numbered(1), numbered(2), numbered(3), "QUESTION?"}));
  EXPECT_FALSE(rig.terminal.cursorVisible());
  EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()), std::pair(4, 10));
}

TEST(TerminalDisplayTest, CursorShapes) {
  struct Case {
    CursorShape shape;
    bool visible;
    int style;
  };
  for (Case test : {Case{CursorShape::hidden, false, 0}, Case{CursorShape::thin, true, 4},
                    Case{CursorShape::large, true, 2}}) {
    SCOPED_TRACE(static_cast<int>(test.shape));
    TerminalRig rig({25, 80});
    // Starts from another shape, so the shape under test needs a change that has to be written. A
    // display that ignored it would fail.
    rig.display.placeCursor(
        3, 7, test.shape == CursorShape::hidden ? CursorShape::large : CursorShape::hidden);
    rig.display.flush();
    rig.display.placeCursor(3, 7, test.shape);
    rig.display.flush();
    rig.feedWrites();
    EXPECT_EQ(rig.terminal.cursorVisible(), test.visible);
    // A hidden cursor has no style to compare; the 0 in its case is not used.
    if (test.visible) {
      EXPECT_EQ(rig.terminal.cursorStyle(), test.style);
    }
    EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()), std::pair(3, 7));
  }
}

TEST(TerminalDisplayTest, RestoringPutsTheCursorBackBelowTheSession) {
  TerminalRig rig({25, 80});
  Console& c = rig.console;
  c.clearScreen();
  c.locateCursor(std::nullopt, std::nullopt, 0);
  c.printText("FIRST", Separator::endOfLine);
  c.printText("SECOND");
  // Moves the cursor away from the text: restoring must go by the last row in use, row 2, and not
  // by the cursor, and so end in row 3.
  c.locateCursor(1, 1);
  rig.show();

  restoreTerminalOutput();
  rig.feedWrites();
  EXPECT_TRUE(rig.terminal.cursorVisible());
  EXPECT_EQ(rig.terminal.cursorStyle(), 0);
  EXPECT_TRUE(rig.terminal.wholeScreenScrolls());
  EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()), std::pair(3, 1));
  EXPECT_EQ(rig.terminal.rows(1, 2), (std::vector<std::string>{"FIRST", "SECOND"}));

  restoreTerminalOutput();
  EXPECT_TRUE(rig.channel.takeWrites().empty()) << "a second restore writes nothing";

  // With the last row in use, the session scrolls up by one for the prompt.
  c.locateCursor(25, 1);
  c.printText("LAST");
  rig.show();
  restoreTerminalOutput();
  rig.feedWrites();
  EXPECT_EQ(rig.terminal.row(24), "LAST");
  EXPECT_EQ(rig.terminal.row(25), "");
  EXPECT_EQ(std::pair(rig.terminal.cursorRow(), rig.terminal.cursorColumn()), std::pair(25, 1));
}

TEST(TerminalDisplayTest, TheDestructorShowsWhatIsLeftAndRestores) {
  DisplayChannel channel;
  AnsiTerminal terminal(25, 80);
  {
    TerminalDisplay display(
        channel.writeEnd(),
        [] {
          return TerminalSize{25, 80};
        },
        [] { return false; });
    display.putCell(1, 1, 'Z');
    display.placeCursor(1, 2, CursorShape::hidden);
  }
  terminal.feed(channel.takeBytes());
  EXPECT_EQ(terminal.row(1), "Z");
  EXPECT_TRUE(terminal.cursorVisible());
  // Z is in row 1, so the cursor comes to the start of row 2, visible although it was last placed
  // hidden.
  EXPECT_EQ(std::pair(terminal.cursorRow(), terminal.cursorColumn()), std::pair(2, 1));

  {
    TerminalDisplay unused(
        channel.writeEnd(),
        [] {
          return TerminalSize{25, 80};
        },
        [] { return false; });
  }
  EXPECT_TRUE(channel.takeWrites().empty())
      << "a display that showed nothing leaves the terminal alone";
}

TEST(TerminalSizeTest, TooSmallTerminalsAreRefused) {
  struct Case {
    TerminalSize size;
    bool refused;
  };
  // Both limits are inclusive: 80 columns and 24 rows pass, while 79 columns or 23 rows are
  // refused even if the other measure is large enough.
  for (Case test : {Case{{25, 80}, false}, Case{{24, 80}, false}, Case{{60, 200}, false},
                    Case{{25, 79}, true}, Case{{23, 80}, true}}) {
    SCOPED_TRACE(std::to_string(test.size.columns) + "x" + std::to_string(test.size.rows));
    std::optional<std::string> message = terminalTooSmall(test.size);
    ASSERT_EQ(message.has_value(), test.refused);
    if (message) {
      EXPECT_NE(message->find(std::to_string(test.size.columns) + " columns"), std::string::npos)
          << *message;
      EXPECT_NE(message->find("at least 80 columns and 24 rows"), std::string::npos) << *message;
    }
  }
}

TEST(TerminalSizeTest, SizeOfAPseudoTerminalAndOfAPipe) {
  // O_NOCTTY keeps the test process from taking the new terminal as its controlling one. The other
  // end can be opened only after grantpt and unlockpt.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0) << "no pseudo terminal available";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);

  winsize narrow{};
  // Enough rows but 8 columns too few, so the width alone causes the refusal.
  narrow.ws_row = 30, narrow.ws_col = 72;
  ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &narrow), 0);
  EXPECT_EQ(terminalSize(terminal), (TerminalSize{30, 72}));
  EXPECT_TRUE(terminalTooSmall(terminal).has_value());

  // Zero rows and columns mean that the size is not known. The default of 25 by 80 is used, and
  // the terminal is therefore not refused.
  winsize unknown{};
  ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &unknown), 0);
  EXPECT_EQ(terminalSize(terminal), (TerminalSize{25, 80})) << "an unknown size counts as 80x25";
  EXPECT_FALSE(terminalTooSmall(terminal).has_value());
  close(terminal);
  close(master);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(terminalTooSmall(pipeEnds[1]).has_value()) << "a pipe is no terminal to refuse";
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
}  // namespace korvid
