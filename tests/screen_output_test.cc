/*
 * Checks what the console puts on an 80-column screen for text, integers, print zones, tabs,
 * blanks, formatted fields, cursor moves and raw output. The console tests drive a fresh
 * VirtualConsole and read back its rows, cursor, transcript or a recorded echo. Rows and columns
 * count from 1, and column 81 stands for a full row whose wrap is still pending. Number fields are
 * also compared with a separate rounding of the decimal expansion. The last test plays one session
 * to three displays, to show that the cell screen and the transcript do not depend on each other.
 */
#include "console/screen_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>

#include "console_fixture.h"
#include "platform/number_field.h"
#include "platform/run_time_error.h"
#include "platform/screen_grid.h"
#include "platform/transcript.h"

namespace korvid {
namespace {

using Cursor = std::pair<int, int>;

// Works only from column 1, because it prints column - 1 blanks rather than setting a position.
// Column 81 is out of reach: 80 blanks are taken modulo the width and print nothing. A failed
// ASSERT here leaves this helper only, and the calling test goes on.
void moveTo(VirtualConsole& vc, int column) {
  vc.console.printSpaces(column - 1);
  ASSERT_EQ(vc.console.cursorColumn(), column);
}

// A text fits when start column + length - 1 is at most 80. "ABC" from column 79 would need column
// 81, so the whole of it moves to row 2 and the cursor ends in column 4; from 78 it just fits. 85
// characters fill row 1 and leave 5 on row 2.
TEST(FitRuleTest, TextMovesToTheNextRowOnlyWhenItDoesNotFit) {
  struct Case {
    int startColumn;
    std::string text;
    Cursor expected;  // after the text, keepPosition
  } cases[] = {
      {79, "ABC", {2, 4}},                // does not fit: whole text on the next row
      {78, "ABC", {1, 81}},               // ends exactly in column 80: pending wrap
      {1, std::string(85, 'x'), {2, 6}},  // too long for any row: from column 1, wraps
      {81 - 1, "", {1, 80}},              // empty text never breaks
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    moveTo(vc, c.startColumn);
    vc.console.printText(c.text);
    EXPECT_EQ(vc.cursor(), c.expected) << c.startColumn << " " << c.text;
  }
}

// The full row does not break until a further character needs a place, so the empty text leaves
// the cursor at column 81 and "b" is what opens row 2.
TEST(FitRuleTest, EmptyTextInThePendingStateDoesNotBreak) {
  VirtualConsole vc;
  vc.console.printText(std::string(80, 'a'));
  vc.console.printText("");
  EXPECT_EQ(vc.cursor(), Cursor(1, 81));
  vc.console.printText("b");
  EXPECT_EQ(vc.row(2), "b");
}

// The line end uses up the pending wrap instead of adding a second break; otherwise "next" would
// land on row 3.
TEST(LazyWrapTest, EightyCharactersAndALineEndLeaveNoEmptyRow) {
  VirtualConsole vc;
  vc.console.printText(std::string(80, 'a'), Separator::endOfLine);
  vc.console.printText("next", Separator::endOfLine);
  EXPECT_EQ(vc.row(1), std::string(80, 'a'));
  EXPECT_EQ(vc.row(2), "next");
  EXPECT_EQ(vc.cursor(), Cursor(3, 1));
}

TEST(LineEndTest, EndingALineInColumnOneLeavesAnEmptyRow) {
  VirtualConsole vc;
  vc.console.endLine();
  vc.console.printText("x", Separator::endOfLine);
  EXPECT_EQ(vc.row(1), "");
  EXPECT_EQ(vc.row(2), "x");
}

TEST(ScrollTest, RowTwentyFourScrollsAndRowTwentyFiveStays) {
  VirtualConsole vc;
  // Row 25 can be addressed only while the soft key line is off, so this must come before the
  // locateCursor call.
  vc.console.setSoftKeyLine(false);
  vc.console.locateCursor(25, 1);
  vc.console.printText("bottom");
  vc.console.locateCursor(1, 1);
  for (int i = 1; i <= 26; ++i)
    vc.console.printText("line " + std::to_string(i), Separator::endOfLine);
  EXPECT_EQ(vc.row(1), "line 4");
  EXPECT_EQ(vc.row(23), "line 26");
  EXPECT_EQ(vc.row(24), "");
  EXPECT_EQ(vc.row(25), "bottom");
  EXPECT_EQ(vc.cursor(), Cursor(24, 1));
}

TEST(PrintIntegerTest, SignPlaceDigitsAndOneBlank) {
  struct Case {
    int16_t value;
    std::string text;
  } cases[] = {{463, " 463 "}, {0, " 0 "},          {-5, "-5 "},
               {7, " 7 "},     {-32768, "-32768 "}, {32767, " 32767 "}};
  for (const Case& c : cases) {
    VirtualConsole vc;
    // The brackets make the trailing blank visible, since row() gives a row back without the
    // blanks at its end.
    vc.console.printText("[");
    vc.console.printInteger(c.value);
    vc.console.printText("]");
    EXPECT_EQ(vc.row(1), "[" + c.text + "]");
  }
}

// 7 prints as three characters, blank, digit, blank. From column 78 they end in column 80; from 79
// the last blank alone would not fit, and the number still moves as a whole.
TEST(PrintIntegerTest, FitRuleCountsBothBlanks) {
  VirtualConsole fits, moves;
  moveTo(fits, 78);
  fits.console.printInteger(7);
  EXPECT_EQ(fits.cursor(), Cursor(1, 81));
  moveTo(moves, 79);
  moves.console.printInteger(7);
  EXPECT_EQ(moves.row(2), " 7");
}

// Zones start in columns 1, 15, 29, 43 and 57. The cursor goes to the next start beyond its
// column, so 15 leads to 29 and not to itself. From column 57 on there is no further zone, and the
// next row begins.
TEST(NextZoneTest, ZonesAreFourteenWideAndTheLastStartsAtColumn57) {
  struct Case {
    int startColumn;
    Cursor expected;
  } cases[] = {{1, {1, 15}},  {2, {1, 15}}, {15, {1, 29}}, {43, {1, 57}},
               {56, {1, 57}}, {57, {2, 1}}, {80, {2, 1}}};
  for (const Case& c : cases) {
    VirtualConsole vc;
    moveTo(vc, c.startColumn);
    vc.console.printText("", Separator::nextZone);
    EXPECT_EQ(vc.cursor(), c.expected) << c.startColumn;
  }
}

// 25 blanks and 13 characters put the date in column 39. Its ten characters leave the cursor in
// column 49, so the next zone, column 57, comes after eight blanks.
TEST(NextZoneTest, ClosingLineOfTheRun) {
  VirtualConsole vc;
  vc.console.printSpaces(25);
  vc.console.printText("PERFORMED ON ");
  vc.console.printText("12-22-2026", Separator::nextZone);
  vc.console.printText("14:47:11", Separator::endOfLine);
  EXPECT_EQ(vc.row(1), std::string(25, ' ') + "PERFORMED ON 12-22-2026        14:47:11");
}

// A target equal to the cursor column stays put, while one to the left is reached on the next row.
// Targets wrap at the width, so 81 means column 1, and 0 is taken as column 1 too.
TEST(TabToTest, TargetsAndTheNextLine) {
  struct Case {
    int startColumn;
    int tab;
    Cursor expected;
  } cases[] = {
      {50, 50, {1, 50}}, {51, 50, {2, 50}}, {1, 0, {1, 1}},   {1, 1, {1, 1}},
      {1, 81, {1, 1}},   {5, 1, {2, 1}},    {1, 20, {1, 20}}, {81, 50, {2, 50}},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    // The pending state needs 80 printed characters, as moveTo cannot produce it.
    if (c.startColumn == 81)
      vc.console.printText(std::string(80, 'n'));
    else
      moveTo(vc, c.startColumn);
    vc.console.tabTo(c.tab);
    EXPECT_EQ(vc.cursor(), c.expected) << c.startColumn << " tab " << c.tab;
  }
}

// 49 characters leave the cursor exactly in column 50, the last case in which the tab stays on the
// row. One character more would send the score to the next row.
TEST(TabToTest, NameOfFortyNineCharactersKeepsTheScoreOnItsRow) {
  VirtualConsole vc;
  vc.console.printText(std::string(49, 'n'));
  vc.console.tabTo(50);
  vc.console.printText("0.953");
  EXPECT_EQ(vc.row(1), std::string(49, 'n') + "0.953");
}

TEST(PrintSpacesTest, CountIsTakenModuloTheWidthAndMayWrap) {
  VirtualConsole vc;
  vc.console.printSpaces(-3);
  EXPECT_EQ(vc.cursor(), Cursor(1, 1));
  vc.console.printSpaces(85);  // 5 blanks
  EXPECT_EQ(vc.cursor(), Cursor(1, 6));
  // 73 blanks lead from column 6 to 79. The next three are not kept together as a text would be:
  // two fill columns 79 and 80, and the third goes to row 2.
  vc.console.printSpaces(73);
  vc.console.printSpaces(3);
  EXPECT_EQ(vc.cursor(), Cursor(2, 2));
}

TEST(PrintSpacesTest, NumberedListLine) {
  VirtualConsole vc;
  vc.console.printInteger(12);
  vc.console.printSpaces(2);
  vc.console.printText("name", Separator::endOfLine);
  EXPECT_EQ(vc.row(1), " 12   name");
}

// 0.0625 is exact in binary, so its 0.063 tells half up from half to even. 9.9996 rounds up to
// 10.000, which needs two places before the point where the field has one, hence the "%" in front.
TEST(NumberFieldTest, HalfUpRoundingOfTheDecimalExpansion) {
  struct Case {
    float value;
    std::string text;
  } cases[] = {
      {0.25f, "0.250"},        {0.0625f, "0.063"},   {0.9996f, "1.000"}, {0.0004f, "0.000"},
      {0.01f, "0.010"},        {0.5f, "0.500"},      {0.0096f, "0.010"}, {0.0f, "0.000"},
      {1.0f, "1.000"},         {9.9996f, "%10.000"}, {10.0f, "%10.000"}, {0.85f, "0.850"},
      {0.05f, "0.050"},        {6.1f, "6.100"},      {0.0005f, "0.001"}, {81.0f / 85.0f, "0.953"},
      {4.0f / 85.0f, "0.047"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumberField(c.value, 1, 3), c.text) << c.value;
}

// The field's digits as the rule gives them: the value's 16-digit expansion
// (printf's "%.15e", exact) cut after the last decimal and rounded half up
// at the first digit dropped; the value at least 0.
std::uint64_t expansionDigits(float value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15e", static_cast<double>(value));
  std::string mantissa;
  for (const char* p = text; *p != 'e'; ++p)
    if (*p != '.') mantissa += *p;
  // The number of leading digits that survive: one before the point, moved by the exponent, plus
  // the decimals. For 0.0625 with 3 decimals the text is 6.25...e-02, so kept is -2 + 1 + 3 = 2.
  // The digits 62 are followed by a 5 and become 63.
  const int kept = std::atoi(std::strchr(text, 'e') + 1) + 1 + decimals;
  std::uint64_t digits = 0;
  for (int i = 0; i < kept; ++i)
    digits = digits * 10 +
             static_cast<std::uint64_t>(i < 16 ? mantissa[static_cast<std::size_t>(i)] - '0' : 0);
  // With kept at 0 the first digit alone decides, so 0.0005 gives 1 and 0.0004 gives 0 at three
  // decimals. A negative kept means that the value lies below a tenth of the last place and stays
  // 0. From 16 on no digit is dropped and nothing is rounded.
  if (kept >= 0 && kept < 16 && mantissa[static_cast<std::size_t>(kept)] >= '5') ++digits;
  return digits;
}

// Takes the decimals off the low end and leaves the whole part in digits. 63 with 3 decimals gives
// "063" and then 0, hence "0.063". The text has no padding; the caller adds blanks or "%".
std::string fieldOf(std::uint64_t digits, int decimals) {
  std::string fraction;
  for (int place = 0; place < decimals; ++place, digits /= 10)
    fraction.insert(fraction.begin(), static_cast<char>('0' + digits % 10));
  std::string whole = std::to_string(digits);
  return (digits == 0 ? "0" : whole) + (decimals > 0 ? "." + fraction : "");
}

TEST(NumberFieldTest, SeededValuesAndTheFloatsBesideHalvesAsTheExpansionRoundsThem) {
  std::mt19937 random(1987);
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
  for (int draw = 0; draw < 20000; ++draw) {
    const int decimals = draw % 7;
    // Up to where the digits fill 64 bits, past the expansion's 16.
    std::uniform_int_distribution<int> exponent(-30, 62 - 4 * decimals);
    const float drawn = std::ldexp(mantissa(random), exponent(random));
    // The value, and the floats nearest the half above its last decimal.
    const double scale = std::pow(10.0, decimals);
    // The nearest float may lie on either side of the true half, so its two neighbours are tried
    // as well; between them they reach values that round down and values that round up.
    const auto half = static_cast<float>((std::floor(drawn * scale) + 0.5) / scale);
    for (float value : {drawn, half, std::nextafter(half, 0.0f), std::nextafter(half, 1e30f)}) {
      std::string expected = fieldOf(expansionDigits(value, decimals), decimals);
      // The fraction's length counts the point, so the whole field is 12 + fraction characters
      // wide. With 3 decimals that is 16, and "0.063" gets 11 blanks in front.
      const std::size_t fraction = decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0;
      if (expected.size() - fraction > 12)
        expected = "%" + expected;  // more places than the field's twelve
      else
        expected.insert(0, 12 + fraction - expected.size(), ' ');
      ASSERT_EQ(formatNumberField(value, 12, decimals), expected) << value << " " << decimals;
    }
  }
}

// The two backslashes and the two blanks between them make a text field of four, so "ABCDE" loses
// its last letter. An underscore makes the next character literal. The overflowing 10.0 takes
// seven characters instead of five and pushes the "+" two columns right.
TEST(PrintUsingTest, PatternsOfTheReports) {
  struct Case {
    std::string pattern;
    UsingItem text;
    float value;
    std::string row;
  } cases[] = {
      {"\\  \\_ _ _ _ #.###_ _ _ _ _+", std::string_view("ABCDE"), 0.05f, "ABCD    0.050    +"},
      {"\\  \\_ _ _ _ #.###_ _ _ _ _+", std::string_view("AB"), 10.0f, "AB      %10.000    +"},
      {"\\  \\_ _ _ _ #.###_ _ _ _ _-", std::string_view("NITRATE"), 0.76f, "NITR    0.760    -"},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    vc.console.printUsing(c.pattern, {c.text, c.value});
    EXPECT_EQ(vc.row(1), c.row) << c.pattern;
    EXPECT_EQ(vc.cursor(), Cursor(2, 1));
  }
}

TEST(PrintUsingTest, TextFieldPadsAndCuts) {
  VirtualConsole vc;
  vc.console.printUsing("[\\  \\]", {std::string_view("xy")});
  vc.console.printUsing("[\\  \\]", {std::string_view("")});
  EXPECT_EQ(vc.row(1), "[xy  ]");
  EXPECT_EQ(vc.row(2), "[    ]");
}

// Without a separator argument printUsing still ends its line, and the field starts where the
// cursor stands, here in column 4.
TEST(PrintUsingTest, NumberFieldEndsTheLine) {
  VirtualConsole vc;
  vc.console.printSpaces(3);
  vc.console.printUsing("#.###", {0.25f});
  EXPECT_EQ(vc.row(1), "   0.250");
  EXPECT_EQ(vc.cursor(), Cursor(2, 1));
}

// The literal after a field is printed before the pattern begins again for the next item, so both
// numbers get their own pair of brackets.
TEST(PrintUsingTest, PatternRestartsForFurtherItems) {
  VirtualConsole vc;
  vc.console.printUsing("<#.###>", {0.5f, 0.25f});
  EXPECT_EQ(vc.row(1), "<0.500><0.250>");
}

TEST(PrintUsingTest, ABackslashWithoutItsPartnerIsLiteral) {
  VirtualConsole vc;
  vc.console.printUsing("\\ x #.###", {1.0f});
  EXPECT_EQ(vc.row(1), "\\ x 1.000");
}

// "_#_#" has no field because both signs are escaped, so an item fails as it does with plain text.
// An item of the wrong kind is a type mismatch in either direction, and a value that is not finite
// counts as overflow.
TEST(PrintUsingTest, Failures) {
  struct Case {
    std::string pattern;
    UsingItem item;
    ErrorCode code;
  } cases[] = {
      {"no field", 1.0f, ErrorCode::illegalFunctionCall},
      {"_#_#", 1.0f, ErrorCode::illegalFunctionCall},
      {"#.###", std::string_view("text"), ErrorCode::typeMismatch},
      {"\\ \\", 1.0f, ErrorCode::typeMismatch},
      {"#.###", std::numeric_limits<float>::infinity(), ErrorCode::overflow},
      {"#.###", std::numeric_limits<float>::quiet_NaN(), ErrorCode::overflow},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    try {
      vc.console.printUsing(c.pattern, {c.item});
      ADD_FAILURE() << "no error for " << c.pattern;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code(), c.code) << c.pattern;
    }
  }
}

TEST(TextBuildersTest, BuildAndRefuse) {
  EXPECT_EQ(charText(205), std::string(1, '\xCD'));
  EXPECT_EQ(repeatText(3, 196), std::string(3, '\xC4'));
  EXPECT_EQ(spaceText(0), "");
  EXPECT_EQ(spaceText(2), "  ");
  // The unary plus turns each lambda into a plain function pointer. Without it the four would have
  // four different types, and the list could not be deduced.
  for (auto build : {+[] { charText(256); }, +[] { charText(-1); }, +[] { repeatText(-1, 65); },
                     +[] { spaceText(-2); }}) {
    EXPECT_THROW(build(), RunTimeError);
  }
}

TEST(LocateCursorTest, RowTwentyFiveNeedsTheSoftKeyLineOff) {
  VirtualConsole vc;
  EXPECT_THROW(vc.console.locateCursor(25, 1), RunTimeError);
  vc.console.setSoftKeyLine(false);
  vc.console.locateCursor(25, 1);
  EXPECT_EQ(vc.cursor(), Cursor(25, 1));
  // An absent row keeps the current one, here 25.
  vc.console.locateCursor(std::nullopt, 30);
  EXPECT_EQ(vc.cursor(), Cursor(25, 30));
  // One argument at a time lies just outside its range: rows 0 and 26, columns 0 and 81, and 2 for
  // the cursor flag. Row 26 is refused even though the soft key line is off.
  for (auto [row, column, shown] :
       {std::tuple{0, 1, 0}, {26, 1, 0}, {1, 0, 0}, {1, 81, 0}, {1, 1, 2}}) {
    EXPECT_THROW(vc.console.locateCursor(row, column, shown), RunTimeError) << row << "," << column;
  }
}

TEST(LocateCursorTest, HidesAndShowsTheCursor) {
  VirtualConsole vc;
  vc.console.locateCursor(std::nullopt, std::nullopt, 0);
  vc.console.flush();
  EXPECT_EQ(vc.display.cursorShape(), CursorShape::hidden);
  vc.console.locateCursor(std::nullopt, std::nullopt, 1);
  vc.console.flush();
  EXPECT_NE(vc.display.cursorShape(), CursorShape::hidden);
}

// Row 25 is filled first because scrolling leaves it alone, while a clear must blank it too.
TEST(ClearScreenTest, BlanksEveryRowAndHomesTheCursor) {
  VirtualConsole vc;
  vc.console.setSoftKeyLine(false);
  vc.console.locateCursor(25, 1);
  vc.console.printText("x");
  vc.console.clearScreen();
  EXPECT_TRUE(vc.display.grid().rowBlank(25));
  EXPECT_EQ(vc.cursor(), Cursor(1, 1));
}

TEST(BeepTest, SoundsWithoutMovingOrPrinting) {
  VirtualConsole vc;
  vc.console.printText("ab");
  vc.console.beep();
  EXPECT_EQ(vc.display.bells(), 1);
  EXPECT_EQ(vc.cursor(), Cursor(1, 3));
  EXPECT_EQ(vc.display.transcript(), "ab");
}

// The printed flow that transcripts and the printer echo receive.
struct FlowRecorder : PrintFlow {
  // Keeps characters, breaks as "|" and typed lines in angle brackets in one string, so that a
  // single comparison checks their order as well.
  std::string text;
  void character(uint8_t code) override { text += static_cast<char>(code); }
  void lineBreak() override { text += "|"; }
  void typedLine(std::string_view line) override { text += "<" + std::string(line) + ">"; }
};

// The tab reaches the echo as the seven blanks from column 3 to 10, and the beep adds nothing. The
// typed line arrives whole, through its own call.
TEST(EchoTest, OnlyWhileTheFlagIsOn) {
  VirtualConsole vc;
  FlowRecorder echo;
  vc.console.setEchoSink(&echo);
  vc.console.printText("off", Separator::endOfLine);
  vc.console.togglePrinterEcho();
  vc.console.printText("on");
  vc.console.tabTo(10);
  vc.console.beep();
  vc.console.endLine();
  vc.console.finishTypedLine("typed", 3, 6);
  vc.console.togglePrinterEcho();
  vc.console.printText("off again");
  EXPECT_EQ(echo.text, "on       |<typed>");
}

// The 81st character wraps, which gives the first break, and the first clear gives the second. In
// the raw text each carriage return and line feed pair counts as one break.
TEST(TranscriptTest, LineBreaksJumpsAndRawOutput) {
  VirtualConsole vc;
  vc.console.printText(std::string(81, 'a'));  // a wrap is a line break
  vc.console.clearScreen();                    // a jump ends the non-empty line
  vc.console.clearScreen();                    // but adds nothing on an empty one
  vc.console.writeRaw("\r\nreport\r\n");
  EXPECT_EQ(vc.display.transcript(), std::string(80, 'a') + "\na\n\nreport\n");
}

TEST(RawOutputTest, BypassesTheEchoAndTheFitRule) {
  VirtualConsole vc;
  FlowRecorder echo;
  vc.console.setEchoSink(&echo);
  vc.console.togglePrinterEcho();
  // Printed with the echo on, so these 78 blanks are all that the recorder holds at the end.
  moveTo(vc, 79);
  // printText would move "abc" to row 2 as a whole; raw output fills columns 79 and 80 and splits
  // it.
  vc.console.writeRaw("abc");
  EXPECT_EQ(vc.row(1), std::string(78, ' ') + "ab");
  EXPECT_EQ(vc.row(2), "c");
  EXPECT_EQ(echo.text, std::string(78, ' '));
}

// A display with the cell screen alone, and one with the transcript alone:
// the console sends each face what the display of tests receives in it.
struct CellsAlone : Display, CellScreen {
  CellScreen* cellScreen() override { return this; }
  void flush() override {}
  void putCell(int row, int column, uint8_t code) override { grid.put(row, column, code); }
  void scrollUp() override { grid.scrollUp(); }
  void clearAll() override { grid.clear(); }
  void placeCursor(int row, int column, CursorShape shape) override {
    cursor = {row, column}, this->shape = shape;
  }
  void bell() override { ++bells; }
  ScreenGrid grid;
  // Starts outside the screen, whose rows and columns begin at 1, so a cursor that was never
  // placed cannot match the expected one.
  Cursor cursor{0, 0};
  CursorShape shape = CursorShape::hidden;
  int bells = 0;
};
struct TranscriptAlone : Display, TranscriptFlow {
  TranscriptFlow* transcriptFlow() override { return this; }
  void flush() override {}
  void character(uint8_t code) override { transcript.character(code); }
  void lineBreak() override { transcript.lineBreak(); }
  void typedLine(std::string_view text) override { transcript.typedLine(text); }
  void jump() override { transcript.jump(); }
  Transcript transcript;
};

TEST(DisplayFacesTest, EachFaceAloneReceivesWhatItReceivesBesideTheOther) {
  // Every way the console reaches the display: printed text that wraps and
  // scrolls, a bell, a clear, cursor moves, raw output, the line editor's
  // cells and scroll, a typed line, the cursor shown at a flush.
  auto session = [](Console& c) {
    for (int n = 1; n <= 26; ++n) c.printText("line " + std::to_string(n), Separator::endOfLine);
    // Starts on row 24, so the wrap after 80 characters forces one more scroll.
    c.printText(std::string(90, 'w'));
    c.beep();
    c.locateCursor(3, 5);
    c.printText("at 3,5");
    c.writeRaw("raw\r\nnext");
    c.clearScreen();
    c.printText("after the clear ");
    c.drawCell(1, 20, 'E');
    c.scrollWindow();
    c.setCursorShape(CursorShape::large);
    c.finishTypedLine("typed", 1, 26);
    c.flush();
  };
  VirtualDisplay both;
  CellsAlone cells;
  TranscriptAlone flow;
  ScriptedKeys keys;
  // The element type is spelled out because the three pointers have different types. Each display
  // gets its own Console, so no cursor or screen state passes from one run to the next.
  for (Display* display : std::initializer_list<Display*>{&both, &cells, &flow}) {
    Console console(*display, keys);
    session(console);
  }
  for (int row = 1; row <= kScreenRows; ++row)
    EXPECT_EQ(cells.grid.row(row), both.row(row)) << "row " << row;
  EXPECT_EQ(cells.cursor, Cursor(both.cursorRow(), both.cursorColumn()));
  EXPECT_EQ(cells.shape, both.cursorShape());
  EXPECT_EQ(cells.bells, both.bells());
  EXPECT_EQ(flow.transcript.text(), both.transcript());
  // Equal transcripts could both be wrong, so the text itself is checked: the typed line joins the
  // prompt, and the cell drawn in between leaves no "E" there.
  EXPECT_NE(both.transcript().find("after the clear typed"), std::string::npos);
}

}  // namespace
}  // namespace korvid
