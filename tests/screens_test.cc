/*
 * Runs the title screen and the instructions on a virtual console with scripted keys and checks
 * what they leave there. The display's rows and cursor show the final picture, while the
 * transcript also keeps lines that have since scrolled away. To look at a screen in the middle of
 * a wait, a test gives it too few keys and catches the error that ends the script. Where a screen
 * is to return, the keys left over show how many it took.
 */
#include "dialogue/screens.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

// Runs `screen` until it waits for a key that the script does not have.
template <typename Screen>
void runUntilTheKeysRunOut(VirtualConsole& vc, Screen screen) {
  try {
    screen(vc.console);
    // A normal return means the screen asked for fewer keys than expected. The failure is not
    // fatal, so the caller's checks still run and show what was printed.
    ADD_FAILURE() << "the screen did not wait for another key";
  } catch (const RunTimeError& error) {
    // ASSERT leaves only this helper, not the test that called it. Exceptions of other types pass
    // through to the test.
    ASSERT_EQ(error.code(), ErrorCode::inputPastEndOfFile);
  }
}

// A newline at the end of the transcript adds no empty last element, so the size is the number of
// rows printed.
std::vector<std::string> transcriptLines(const VirtualConsole& vc) {
  std::vector<std::string> lines;
  std::istringstream in(vc.display.transcript());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The count must not be negative: the cast would turn it into a huge length.
std::string line(int code, int count) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

TEST(TitleScreenTest, WaitsUnderTheBoxWithTheHintOnRowTwentyFiveAndNoCursor) {
  VirtualConsole vc;
  runUntilTheKeysRunOut(vc, showTitleScreen);

  // The row is compared at its full width, blanks at the end included: 19 + 15 + 7 + 15 + 24 = 80.
  EXPECT_EQ(vc.display.row(1), std::string(19, ' ') + line(205, 15) + " D L W " + line(205, 15) +
                                   std::string(24, ' '));
  EXPECT_EQ(vc.row(2), "");
  EXPECT_EQ(vc.row(3), std::string(27, ' ') + "User-Supported Software");

  EXPECT_EQ(vc.display.row(4),
            std::string(6, ' ') + "\xD6" + line(196, 62) + "\xB7" + std::string(10, ' '));
  int emptyNoticeRows = 0;
  // The left border is at index 6, the 62 characters inside at 7 to 68 and the right border at 69.
  for (int r = 5; r <= 16; ++r) {
    std::string row = vc.display.row(r);
    EXPECT_EQ(row.substr(0, 7), std::string(6, ' ') + "\xBA") << "row " << r;
    EXPECT_EQ(row.substr(69), "\xBA" + std::string(10, ' ')) << "row " << r;
    if (row.substr(7, 62) == std::string(62, ' ')) ++emptyNoticeRows;
  }
  // Of the 12 rows inside the box, 10 must therefore hold text; its wording is not compared.
  EXPECT_EQ(emptyNoticeRows, 2);
  EXPECT_EQ(vc.display.row(17),
            std::string(6, ' ') + "\xD3" + line(196, 62) + "\xBD" + std::string(10, ' '));
  EXPECT_EQ(vc.row(18), "");

  std::string notice = vc.row(19);
  EXPECT_EQ(notice.find_first_not_of(' '), 26u) << notice;
  EXPECT_GT(notice.size(), 26u);
  for (int r = 20; r <= 24; ++r) EXPECT_EQ(vc.row(r), "") << "row " << r;

  EXPECT_EQ(vc.row(25), "Hit any key to continue ...");
  EXPECT_EQ(vc.display.cursorRow(), 25);
  // The hint is 27 characters long, so the cursor waits directly behind it.
  EXPECT_EQ(vc.display.cursorColumn(), 28);
  EXPECT_EQ(vc.display.cursorShape(), CursorShape::hidden);
}

TEST(TitleScreenTest, AnyKeyLeavesTheNameAndBannerOnAClearedScreen) {
  for (KeyPress key : {characterKey('x'), scanKey(scan::f1), scanKey(scan::up)}) {
    VirtualConsole vc;
    // The four characters of "next" must still be there afterwards: the screen may neither read a
    // second key nor discard those waiting.
    vc.keys.press(key).type("next");
    showTitleScreen(vc.console);
    EXPECT_EQ(vc.row(1), std::string(14 + 19, ' ') + "K O R V I D");
    EXPECT_EQ(vc.row(2),
              std::string(14, ' ') + "** COMPUTER IDENTIFICATION OF ACTINOMYCETALES  **");
    for (int r = 3; r <= 25; ++r) EXPECT_EQ(vc.row(r), "") << "row " << r;
    EXPECT_EQ(vc.cursor(), std::make_pair(4, 1));
    EXPECT_EQ(shownCursorShape(vc.console, vc.display), CursorShape::hidden);
    EXPECT_EQ(vc.keys.remaining(), 4u) << "took more than one key";
  }
}

// The two pause rows differ in indent and in the number of # signs, so a match tells which pause
// was reached.
const std::string kFirstPause = "                ###  STRIKE ANY KEY TO CONTINUE  ###";
const std::string kSecondPause = "               ##  STRIKE ANY KEY TO CONTINUE  ##";

TEST(InstructionsTest, WaitAfterTheFirstPauseRow) {
  VirtualConsole vc;
  runUntilTheKeysRunOut(vc, showInstructions);
  std::vector<std::string> lines = transcriptLines(vc);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines.front(), "   KORVID is an identification system for the highly diverse");
  EXPECT_EQ(lines.back(), kFirstPause);
  EXPECT_EQ(vc.cursor(), std::make_pair(20, 1));
}

TEST(InstructionsTest, WaitAfterTheSecondPauseRow) {
  VirtualConsole vc;
  vc.keys.pressScan(scan::f1);
  runUntilTheKeysRunOut(vc, showInstructions);
  std::vector<std::string> lines = transcriptLines(vc);
  ASSERT_EQ(lines.size(), 29u);
  // Indexes count from 0: this is row 20, the first one behind the first pause.
  EXPECT_EQ(lines[19], "   7).  NOTE:There are 4 Mycobacterium complex's in system.");
  EXPECT_EQ(lines.back(), kSecondPause);
}

TEST(InstructionsTest, AfterTwoKeysTheRestFollowsWithoutAnotherWait) {
  VirtualConsole vc;
  vc.keys.type("ab").type("c");
  showInstructions(vc.console);
  EXPECT_EQ(vc.keys.remaining(), 1u);
  std::vector<std::string> lines = transcriptLines(vc);
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines[29], "");
  EXPECT_EQ(lines[34], std::string(66, '='));
  EXPECT_EQ(lines[35], "");
  // Rows 10 and 22 begin their points, indented by 3; the other rows of our
  // own wording keep the indent of 8 or 0 and the width of one screen row.
  EXPECT_EQ(lines[9].substr(0, 8), "   4).  ");
  EXPECT_EQ(lines[21].substr(0, 8), "   8).  ");
  for (int row : {11, 12, 13, 21, 23}) {
    const std::string& text = lines[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(text.find_first_not_of(' '), 8u) << "row " << row;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 80u) << "row " << i + 1;
  for (int row = 31; row <= 34; ++row) {
    const std::string& text = lines[static_cast<std::size_t>(row - 1)];
    EXPECT_TRUE(!text.empty() && text[0] != ' ') << "row " << row;
  }
  // The text has scrolled by 13 rows: the rule, row 35 of the transcript, stands on screen row 22,
  // the empty row 36 on 23, and the cursor below them.
  EXPECT_EQ(vc.cursor(), std::make_pair(24, 1));
  EXPECT_EQ(vc.row(23), "");
  EXPECT_EQ(vc.row(22), std::string(66, '='));
}

// Each source the instructions name is cited by its authors, title and year.
TEST(InstructionsTest, TheSourcesAreCitedByAuthorTitleAndYear) {
  VirtualConsole vc;
  vc.keys.type("ab");
  showInstructions(vc.console);
  std::vector<std::string> lines = transcriptLines(vc);
  // The lambda below indexes without a bounds check, so a short transcript must end the test here.
  ASSERT_EQ(lines.size(), 36u);
  // Takes row numbers from 1, both ends included. The second row of each citation is indented by
  // 8, so a phrase broken across the two rows would have 9 blanks at the break and not be found:
  // each part has to stand whole on one row.
  auto rows = [&](int first, int last) {
    std::string text;
    for (int row = first; row <= last; ++row)
      text += lines[static_cast<std::size_t>(row - 1)] + " ";
    return text;
  };
  struct Citation {
    int first, last;
    std::vector<std::string> parts;
  } citations[] = {
      {10,
       11,
       {"Bergey's Manual of Determinative Bacteriology", "8th edition", "Buchanan & Gibbons",
        "1974"}},
      {12, 13, {"SEE ALSO:", "Kurylowicz et al.", "Numerical Taxonomy of Streptomycetes", "1975"}},
      {22, 23, {"Cowan & Steel", "1974", "Manual for the Identification", "Medical Bacteria"}},
  };
  for (const Citation& c : citations)
    for (const std::string& part : c.parts)
      EXPECT_NE(rows(c.first, c.last).find(part), std::string::npos)
          << "rows " << c.first << "-" << c.last << ": " << part;
}

}  // namespace
}  // namespace korvid
