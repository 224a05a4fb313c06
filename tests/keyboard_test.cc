/*
 * Tests the dialogue's keyboard functions, from whole lines down to single keys. Key scripts
 * written as text are turned into key presses by keysOf and queued by script; a reading function
 * then consumes them, and the test compares the value, the screen rows, the cursor, the bell count
 * or the transcript. The conversion tests skip the console and pass finished lines straight to
 * convertLine. Keys must be queued before the read, because a read that runs out of them throws a
 * RunTimeError.
 */
#include "dialogue/keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "console/fatal_error.h"
#include "console_fixture.h"

namespace korvid {
namespace {

using Cursor = std::pair<int, int>;

// Keys written as text: plain characters, "\n" for Enter, and named keys in
// braces: {Left}, {CtrlEnd}, {^B} (Ctrl+B), {Esc}, ...
std::vector<KeyPress> keysOf(std::string_view script) {
  // The transparent comparison std::less<> lets find() look up a string_view without building a
  // string.
  static const std::map<std::string, KeyPress, std::less<>> named = {
      {"Left", scanKey(scan::left)},
      {"Right", scanKey(scan::right)},
      {"Up", scanKey(scan::up)},
      {"Down", scanKey(scan::down)},
      {"Home", scanKey(scan::home)},
      {"End", scanKey(scan::end)},
      {"PgUp", scanKey(scan::pageUp)},
      {"PgDn", scanKey(scan::pageDown)},
      {"Ins", scanKey(scan::insert)},
      {"Del", scanKey(scan::del)},
      {"CtrlLeft", scanKey(scan::ctrlLeft)},
      {"CtrlRight", scanKey(scan::ctrlRight)},
      {"CtrlEnd", scanKey(scan::ctrlEnd)},
      {"CtrlHome", scanKey(scan::ctrlHome)},
      {"ShiftTab", scanKey(scan::shiftTab)},
      {"CtrlPrtSc", scanKey(scan::ctrlPrtSc)},
      {"F1", scanKey(scan::f1)},
      {"F10", scanKey(scan::f10)},
      {"F11", scanKey(scan::f11)},
      {"F12", scanKey(scan::f12)},
      {"ShiftF1", scanKey(84)},
      {"AltA", scanKey(30)},
      {"NoCp437", scanKey(0)},
      {"Esc", characterKey(27)},
      {"Tab", characterKey(9)},
      {"BS", characterKey(8)},
  };
  std::vector<KeyPress> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      // Enter delivers 13, so the newline of the script is translated.
      keys.push_back(characterKey(script[i] == '\n' ? 13 : static_cast<uint8_t>(script[i])));
      continue;
    }
    // Each opening brace needs its closing one, and a brace cannot itself be typed by a script.
    std::size_t close = script.find('}', i);
    std::string_view name = script.substr(i + 1, close - i - 1);
    if (name.size() == 2 && name[0] == '^') {
      // The code of a Ctrl key is its distance from '@': B is 66 and '@' is 64, so {^B} gives 2.
      // The letter must be a capital.
      keys.push_back(characterKey(static_cast<uint8_t>(name[1] - '@')));
    } else {
      auto found = named.find(name);
      if (found == named.end())
        ADD_FAILURE() << "unknown key name " << name;
      else
        keys.push_back(found->second);
    }
    // The loop's own increment then steps past the closing brace.
    i = close;
  }
  return keys;
}

void script(VirtualConsole& vc, std::string_view keys) {
  for (KeyPress key : keysOf(keys)) vc.keys.press(key);
}

// --- Line entry ------------------------------------------------------------

TEST(LineEntryTest, EachKeyOfTheEditor) {
  // Where the cursor stands decides most results. In "ab{Home}{Right}{BS}X" the cursor is on b,
  // Backspace removes a, and X overwrites b, leaving "X". Two Ctrl+Left from the end of "one two
  // three" stop on the t of three and then the t of two, which X replaces. Tab in overwrite mode
  // writes its blanks over existing text, so eight of them leave only "ij" of "abcdefghij".
  struct Case {
    const char* keys;
    std::string line;
    int bells = 0;
  } cases[] = {
      {"abc\n", "abc"},
      {"\n", ""},
      // overwrite and insert
      {"abc{Left}{Left}X\n", "aXc"},
      {"abc{Home}{Ins}XY\n", "XYabc"},
      {"abc{Home}{Ins}{Ins}X\n", "Xbc"},
      // Backspace, Del
      {"abc{BS}\n", "ab"},
      {"abc{Left}{BS}\n", "ac"},
      {"abc{Home}{BS}\n", "bc"},  // at the start: the character under the cursor
      {"{BS}x\n", "x"},
      {"ab{Home}{Right}{BS}X\n", "X"},
      {"abc{Home}{Right}{Del}\n", "ac"},
      {"abc{Del}\n", "abc"},
      // Left, Right
      {"{Left}ab\n", "ab"},
      {"abc{Right}\n", "abc "},
      {"abc{Home}{Right}{Right}X\n", "abX"},
      // word movement: words are runs of letters and digits
      {"one two  three{CtrlLeft}{CtrlLeft}X\n", "one Xwo  three"},
      {"one, two{Home}{CtrlRight}X\n", "one, Xwo"},
      {"ab cd{Home}{CtrlRight}{CtrlRight}X\n", "ab cdX"},
      {"a1b2-c{CtrlLeft}{CtrlLeft}X\n", "X1b2-c"},
      {"ab{CtrlLeft}{CtrlLeft}X\n", "Xb"},
      // Home, End
      {"abc{Home}X{End}Y\n", "XbcY"},
      // erasing
      {"abc{Esc}\n", ""},
      {"abc{Esc}d\n", "d"},
      {"abcdef{Home}{Right}{Right}{CtrlEnd}\n", "ab"},
      {"abc{CtrlEnd}\n", "abc"},
      // Tab: blanks to the next multiple of 8
      {"ab{Tab}c\n", "ab      c"},
      {"{Tab}c\n", "        c"},
      {"abcdefgh{Tab}c\n", "abcdefgh        c"},
      {"abcdefghij{Home}{Tab}\n", "        ij"},  // overwrites in overwrite mode
      // ignored
      {"a{F1}{F10}{F11}{F12}b\n", "ab"},
      {"a{^J}{^T}b\n", "ab"},
      // refused with the bell
      {"a{Up}{Down}{PgUp}{PgDn}{CtrlHome}{ShiftTab}{AltA}{ShiftF1}b\n", "ab", 8},
      {"a{^G}{^L}{CtrlPrtSc}{NoCp437}b\n", "ab", 4},
      // Ctrl+letter keys without a role are typed characters
      {"{^A}{^D}{^Z}\n", "\x01\x04\x1a"},
      {"\xe9\x82\xff\n", "\xe9\x82\xff"},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    script(vc, c.keys);
    EXPECT_EQ(readRawLine(vc.console, ""), c.line) << c.keys;
    // The row is compared without trailing blanks. For an empty or blank line find_last_not_of
    // gives npos, and adding 1 wraps to 0, so an empty row is expected; "abc " gives 2 + 1 and so
    // "abc".
    EXPECT_EQ(vc.row(1), c.line.substr(0, c.line.find_last_not_of(' ') + 1)) << c.keys;
    EXPECT_EQ(vc.display.bells(), c.bells) << c.keys;
    // A leftover key would mean that entry ended before its Enter.
    EXPECT_EQ(vc.keys.remaining(), 0u) << c.keys;
  }
}

TEST(LineEntryTest, CtrlLettersActLikeTheirKeys) {
  struct Case {
    const char* withCtrl;
    const char* withKeys;
  } cases[] = {
      {"ab cd{^B}X\n", "ab cd{CtrlLeft}X\n"},
      {"ab cd{Home}{^F}X\n", "ab cd{Home}{CtrlRight}X\n"},
      {"abc{^K}X\n", "abc{Home}X\n"},
      {"abc{Home}{^N}X\n", "abc{Home}{End}X\n"},
      {"abc{Left}{Left}{^E}\n", "abc{Left}{Left}{CtrlEnd}\n"},
      {"abc{Home}{^R}X\n", "abc{Home}{Ins}X\n"},
      {"abc{^U}d\n", "abc{Esc}d\n"},
      {"abc{^H}\n", "abc{BS}\n"},
      {"ab{^I}c\n", "ab{Tab}c\n"},
      {"abc{^M}", "abc\n"},
  };
  for (const Case& c : cases) {
    // Both scripts run on consoles of their own and must give the same line. The X typed after
    // most keys shows where the key left the cursor, and after {^R} that it is inserted: "Xabc"
    // and not "Xbc".
    VirtualConsole ctrl, keys;
    script(ctrl, c.withCtrl);
    script(keys, c.withKeys);
    EXPECT_EQ(readRawLine(ctrl.console, ""), readRawLine(keys.console, "")) << c.withCtrl;
  }
}

// Typing, Backspace, Del, Tab and ignored or refused keys leave insert mode on. Moving the cursor,
// Esc, Ctrl+End and a second Ins turn it off.
TEST(LineEntryTest, InsertFlagRulesShownByTheCursorShape) {
  // The keys, then the shape of the cursor while entry waits for the next key.
  struct Case {
    const char* keys;
    CursorShape shape;
  } cases[] = {
      {"", CursorShape::thin},
      {"ab{Ins}", CursorShape::large},
      {"ab{Ins}x", CursorShape::large},
      {"ab{Ins}{BS}", CursorShape::large},
      {"ab{Home}{Ins}{Del}", CursorShape::large},
      {"ab{Ins}{Tab}", CursorShape::large},
      {"ab{Ins}{F1}{Up}", CursorShape::large},
      {"ab{Ins}{Left}", CursorShape::thin},
      {"ab{Ins}{Right}", CursorShape::thin},
      {"ab{Ins}{Home}", CursorShape::thin},
      {"ab{Ins}{End}", CursorShape::thin},
      {"ab{Ins}{CtrlLeft}", CursorShape::thin},
      {"ab{Ins}{CtrlRight}", CursorShape::thin},
      {"ab{Ins}{Esc}", CursorShape::thin},
      {"ab{Ins}{CtrlEnd}", CursorShape::thin},
      {"ab{Ins}{Ins}", CursorShape::thin},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    script(vc, c.keys);
    // These scripts have no Enter, so entry fails while waiting for a further key, and the cursor
    // keeps the shape it had during that wait.
    EXPECT_THROW(readRawLine(vc.console, ""), RunTimeError) << c.keys;  // the script ends
    EXPECT_EQ(vc.display.cursorShape(), c.shape) << c.keys;
  }
}

TEST(LineEntryTest, InsertFlagIsOffAtTheStartOfEveryEntry) {
  VirtualConsole vc;
  // The first entry ends with insert mode on. If it carried over, Z would be inserted and the
  // second line would be "Zxy".
  script(vc, "ab{Ins}\nxy{Home}Z\n");
  EXPECT_EQ(readRawLine(vc.console, ""), "ab");
  EXPECT_EQ(readRawLine(vc.console, ""), "Zy");
}

TEST(LineEntryTest, CursorIsHiddenAgainWhenEntryEnds) {
  VirtualConsole vc;
  script(vc, "ab\n");
  readRawLine(vc.console, "");
  vc.console.flush();
  EXPECT_EQ(vc.display.cursorShape(), CursorShape::hidden);
}

TEST(LineEntryTest, TwoHundredFiftyFiveCharactersAtMost) {
  // What counts is whether the line would grow past 255. Right at the end would add a blank and an
  // insertion would add a letter, so both are refused, while overwriting the first character is
  // allowed. From 250 characters Tab aims for column position 256, which takes six blanks: five
  // fit and the sixth rings the bell once.
  struct Case {
    std::string keys;
    std::string line;
    int bells;
  } cases[] = {
      {std::string(256, 'a') + "\n", std::string(255, 'a'), 1},
      {std::string(255, 'a') + "{Right}\n", std::string(255, 'a'), 1},
      {std::string(255, 'a') + "{Home}{Ins}b\n", std::string(255, 'a'), 1},
      {std::string(255, 'a') + "{Home}b\n", "b" + std::string(254, 'a'), 0},
      {std::string(250, 'a') + "{Tab}\n", std::string(250, 'a') + "     ", 1},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    script(vc, c.keys);
    EXPECT_EQ(readRawLine(vc.console, ""), c.line);
    EXPECT_EQ(vc.display.bells(), c.bells);
  }
}

TEST(LineEntryTest, TextPastColumnEightyContinuesOnTheNextRow) {
  VirtualConsole vc;
  // Six columns are left on row 1. They take "Xabcde" once X is inserted, which pushes f to the
  // second row.
  vc.console.printText(std::string(74, '.'));
  script(vc, "abcdefghij{Home}{Ins}X\n");
  EXPECT_EQ(readRawLine(vc.console, ""), "Xabcdefghij");
  EXPECT_EQ(vc.row(1), std::string(74, '.') + "Xabcde");
  EXPECT_EQ(vc.row(2), "fghij");
  // The cursor was behind X on row 1 when Enter came; finishing the entry moves it behind the
  // whole text.
  EXPECT_EQ(vc.cursor(), Cursor(2, 6));
}

TEST(LineEntryTest, DeletingAcrossTheWrapBlanksWhatTheTextLeft) {
  VirtualConsole vc;
  // Columns 79 and 80 take "ab" and the second row "cd". The two deletions pull "cd" back up, so
  // the cells it left on row 2 have to be blanked.
  vc.console.printText(std::string(78, '.'));
  script(vc, "abcd{Home}{Del}{Del}\n");
  EXPECT_EQ(readRawLine(vc.console, ""), "cd");
  EXPECT_EQ(vc.row(1), std::string(78, '.') + "cd");
  EXPECT_EQ(vc.row(2), "");
  // Column 81 stands for a full row whose line break is still to come.
  EXPECT_EQ(vc.cursor(), Cursor(1, 81));
}

TEST(LineEntryTest, TextEndingInColumnEightyLeavesTheLineBreakPending) {
  VirtualConsole vc;
  // 77 dots and three letters fill the row exactly.
  vc.console.printText(std::string(77, '.'));
  script(vc, "abc\nnext\n");
  EXPECT_EQ(readRawLine(vc.console, ""), "abc");
  EXPECT_EQ(vc.cursor(), Cursor(1, 81));
  // This uses up the pending line break, so the next entry starts on row 2 and no empty row
  // appears between them.
  vc.console.endLine();
  EXPECT_EQ(readRawLine(vc.console, ""), "next");
  EXPECT_EQ(vc.row(2), "next");
}

TEST(LineEntryTest, EntryInThePendingStateStartsOnTheNextRow) {
  VirtualConsole vc;
  // A full row leaves the cursor pending behind column 80; the first typed character has to go to
  // row 2 without touching the dots.
  vc.console.printText(std::string(80, '.'));
  script(vc, "ab\n");
  EXPECT_EQ(readRawLine(vc.console, ""), "ab");
  EXPECT_EQ(vc.row(1), std::string(80, '.'));
  EXPECT_EQ(vc.row(2), "ab");
}

TEST(LineEntryTest, TextPastRowTwentyFourScrollsTheWindow) {
  VirtualConsole vc;
  vc.console.setSoftKeyLine(false);
  vc.console.locateCursor(25, 1);
  vc.console.printText("bottom");
  vc.console.locateCursor(23, 1);
  vc.console.printText("question");
  vc.console.locateCursor(24, 1);
  // Row 24 takes 80 of the 85 characters. The rest needs another row, so rows 1 to 24 move up by
  // one, the question from 23 to 22, and five characters land on the new row 24. Six Backspaces
  // remove these and one more from row 23, which leaves 79. Row 25 does not take part in the
  // scrolling.
  script(vc, std::string(85, 'x') + "{BS}{BS}{BS}{BS}{BS}{BS}\n");
  EXPECT_EQ(readRawLine(vc.console, ""), std::string(79, 'x'));
  EXPECT_EQ(vc.row(22), "question");
  EXPECT_EQ(vc.row(23), std::string(79, 'x'));
  EXPECT_EQ(vc.row(24), "");
  EXPECT_EQ(vc.row(25), "bottom");
  EXPECT_EQ(vc.cursor(), Cursor(23, 80));
}

TEST(LineEntryTest, EntryOnRowTwentyFiveStaysOnItsRow) {
  VirtualConsole vc;
  vc.console.setSoftKeyLine(false);
  vc.console.locateCursor(25, 75);
  // Columns 75 to 80 hold six characters; g would need a further row, so it is refused with the
  // bell.
  script(vc, "abcdefg\n");
  EXPECT_EQ(readRawLine(vc.console, ""), "abcdef");
  EXPECT_EQ(vc.row(25), std::string(74, ' ') + "abcdef");
  EXPECT_EQ(vc.display.bells(), 1);
}

TEST(LineEntryTest, TheFinishedLineReachesTheTranscriptOnceWhole) {
  VirtualConsole vc;
  vc.console.printText("Q");
  // Backspace removes b, c follows a, and after Left the X is inserted before c. The transcript
  // must show only this result, with no trace of b or of the editing.
  script(vc, "ab{BS}c{Left}{Ins}X\n");
  EXPECT_EQ(readRawLine(vc.console, ""), "aXc");
  EXPECT_EQ(vc.display.transcript(), "QaXc");
}

TEST(LineEntryTest, BreakLeavesTheCursorBehindTheTypedText) {
  VirtualConsole vc;
  vc.console.printText("Q? ");
  script(vc, "abc{Home}{^C}");
  EXPECT_THROW(readRawLine(vc.console, ""), BreakRequest);
  // Home had put the cursor on column 4, behind "Q? ". The break moves it behind the three typed
  // letters, so that later output does not overwrite them.
  EXPECT_EQ(vc.cursor(), Cursor(1, 7));
  EXPECT_EQ(shownCursorShape(vc.console, vc.display), CursorShape::hidden);
  EXPECT_EQ(vc.row(1), "Q? abc");
  EXPECT_EQ(vc.display.transcript(), "Q? abc") << "the typed text stays in a transcript too";
}

// --- readRawLine and readLine on the screen ---------------------------------

TEST(ReadRawLineTest, ReturnsTheLineAsTypedAndKeepsTheCursorOnItsRow) {
  VirtualConsole vc;
  script(vc, " +-0 \n");
  // Blanks at both ends are part of the raw line. The cursor in column 6 accounts for all five
  // characters, although the row compared below drops the last blank.
  EXPECT_EQ(readRawLine(vc.console, ""), " +-0 ");
  EXPECT_EQ(vc.cursor(), Cursor(1, 6));
  EXPECT_EQ(vc.row(1), " +-0");
}

TEST(ReadLineTest, WritesTheQuestionMarkAndEndsTheLine) {
  VirtualConsole vc;
  vc.console.printText("*WHAT IS YOUR STRAIN NUMBER* ");
  script(vc, "  abc  \n");
  // The value loses its outer blanks, but the screen keeps them as typed: the question mark is
  // followed by its own blank and the two typed ones. Unlike a raw read, this one also ends the
  // line.
  EXPECT_EQ(readTextLine(vc.console, ""), "abc");
  EXPECT_EQ(vc.row(1), "*WHAT IS YOUR STRAIN NUMBER* ?   abc");
  EXPECT_EQ(vc.cursor(), Cursor(2, 1));
}

TEST(ReadLineTest, QuestionMarkMovesToTheNextRowWhenItDoesNotFit) {
  VirtualConsole vc;
  // One column is left, and the question mark with its blank needs two, so both go to the next
  // row.
  vc.console.printText(std::string(79, '.'));
  script(vc, "x\n");
  EXPECT_EQ(readTextLine(vc.console, ""), "x");
  EXPECT_EQ(vc.row(2), "? x");
}

TEST(ReadLineTest, RedoFromStartRows) {
  // After a refused line come an empty row, any error message, "Redo from start" and a bare
  // question mark; the question itself is not repeated. In the last case the two refusals differ:
  // "1.5%" has a message of its own, while "1,2" only asks again.
  struct Case {
    ValueKind kind;
    std::string keys;
    std::vector<std::string> rows;
  } cases[] = {
      {ValueKind::text, "a, b\nx\n", {"Q? a, b", "", "Redo from start", "? x", ""}},
      {ValueKind::number, "12x\n7\n", {"Q? 12x", "", "Redo from start", "? 7", ""}},
      {ValueKind::number,
       std::string(50, '9') + "\n7\n",
       {"Q? " + std::string(50, '9'), "", "Overflow", "Redo from start", "? 7", ""}},
      {ValueKind::number,
       "1.5%\n1,2\n7\n",
       {"Q? 1.5%", "", "Type mismatch", "Redo from start", "? 1,2", "", "Redo from start", "? 7",
        ""}},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    vc.console.printText("Q");
    script(vc, c.keys);
    // The kind asked for decides which type the returned variant holds, so the checks below choose
    // their type by it.
    LineValue value = readLine(vc.console, "", c.kind);
    EXPECT_EQ(vc.display.rows(1, static_cast<int>(c.rows.size())), c.rows) << c.keys;
    if (c.kind == ValueKind::text) {
      EXPECT_EQ(std::get<std::string>(value), "x");
    } else {
      EXPECT_EQ(std::get<float>(value), 7.0f);
    }
  }
}

TEST(ReadLineTest, NumberLine) {
  VirtualConsole vc;
  // Blanks inside a number are skipped, which makes this 12 and not 1 or an error.
  script(vc, "1 2\n");
  EXPECT_EQ(readNumberLine(vc.console, ""), 12.0f);
}

// --- Conversions ------------------------------------------------------------

TEST(ConvertLineTest, TextValues) {
  // Quotes protect commas and outer blanks, and a missing closing quote takes everything to the
  // end of the line. A quote that is not at the start is an ordinary character. An unquoted comma,
  // or anything but blanks behind the closing quote, refuses the line.
  struct Case {
    std::string line;
    std::optional<std::string> value;  // nothing: Redo from start
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"  abc  ", "abc"},
      {"a b", "a b"},
      {"\"a, b\"", "a, b"},
      {"  \" a \"  ", " a "},
      {"\"open to the end  ", "open to the end  "},
      {"\"\"", ""},
      {"ab\"c", "ab\"c"},
      {"a, b", std::nullopt},
      {",", std::nullopt},
      {"\"a\" b", std::nullopt},
      {"\"a\",b", std::nullopt},
  };
  for (const Case& c : cases) {
    LineConversion conversion = convertLine(c.line, ValueKind::text);
    // Refused text carries no error code; the absent value alone means that the line must be typed
    // again.
    EXPECT_FALSE(conversion.message) << c.line;
    if (c.value) {
      ASSERT_TRUE(conversion.value) << c.line;
      EXPECT_EQ(std::get<std::string>(*conversion.value), *c.value) << c.line;
    } else {
      EXPECT_FALSE(conversion.value) << c.line;
    }
  }
}

TEST(ConvertLineTest, NumberValues) {
  // D works as E, and an exponent without digits counts as zero, so "1E" is 1. "&17" is octal: 1 *
  // 8 + 7 = 15. Values end up in single precision: 16777217 is 2^24 + 1 and rounds to 2^24, and
  // "2147483647&" is accepted as within range but becomes 2147483648. An exponent far below the
  // range gives 0 rather than a refusal.
  struct Case {
    std::string line;
    float value;
  } cases[] = {
      {"12", 12},
      {"", 0},
      {"    ", 0},
      {"  12  ", 12},
      {"1 2", 12},
      {"- 3 . 5 E 1", -35},
      {"-3.5E1", -35},
      {"+7", 7},
      {".5", 0.5f},
      {"5.", 5},
      {"2e-1", 0.2f},
      {"2D2", 200},
      {"2d+2", 200},
      {"1E", 1},
      {"1e-", 1},
      {"1e-99999999999", 0},
      {"-0", 0},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&", 0},
      {"&HFFFF", 65535},
      {"0.1", 0.1f},
      {"16777217", 16777216},  // rounded to single precision
      {"340282346638528859811704183484516925440", 3.40282347e38f},
      {"12!", 12},
      {"12#", 12},
      {"12%", 12},
      {"12&", 12},
      {"1.5!", 1.5f},
      {"1E3#", 1000},
      {"&H1F%", 31},
      {"-32768%", -32768},
      {"2147483647&", 2147483648.0f},
  };
  for (const Case& c : cases) {
    LineConversion conversion = convertLine(c.line, ValueKind::number);
    ASSERT_TRUE(conversion.value) << c.line;
    float value = std::get<float>(*conversion.value);
    EXPECT_EQ(value, c.value) << c.line;
    // EXPECT_EQ treats -0 and 0 as equal, so the sign is checked separately; "-0" must give a
    // plain zero.
    EXPECT_FALSE(std::signbit(value) && value == 0) << c.line;
  }
}

TEST(ConvertLineTest, NumberRefusals) {
  // A line that cannot be read as a number has no message, while one that can but does not suit
  // its type has one. "32768%" is one above the 16-bit limit, and "&H8000%" is the same value, not
  // a negative number. With a whole-number suffix, a fraction or an exponent is a type mismatch,
  // even in "1E2&", whose value is whole. A blank is skipped between digits but not in front of a
  // suffix or inside a hexadecimal number.
  struct Case {
    std::string line;
    std::optional<ErrorCode> message;  // nothing: only Redo from start
  } cases[] = {
      {"12x", std::nullopt},
      {"1,2", std::nullopt},
      {"1 2,", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"E5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1e5x", std::nullopt},
      {"--1", std::nullopt},
      {"&H1G", std::nullopt},
      {"&O8", std::nullopt},
      {"&H1 F", std::nullopt},
      {"-&H1", std::nullopt},
      {"12 %", std::nullopt},
      {"12%%", std::nullopt},
      {"12$", std::nullopt},
      {"\"12\"", std::nullopt},
      {std::string(50, '1'), ErrorCode::overflow},
      {"1E39", ErrorCode::overflow},
      {"-1D39", ErrorCode::overflow},
      {"1e99999999999", ErrorCode::overflow},
      {"3.4028236E38", ErrorCode::overflow},
      {"&H" + std::string(40, 'F'), ErrorCode::overflow},
      {"&" + std::string(50, '7'), ErrorCode::overflow},
      {"32768%", ErrorCode::overflow},
      {"&H8000%", ErrorCode::overflow},
      {"2147483648&", ErrorCode::overflow},
      {"1.5%", ErrorCode::typeMismatch},
      {"1E2&", ErrorCode::typeMismatch},
  };
  for (const Case& c : cases) {
    LineConversion conversion = convertLine(c.line, ValueKind::number);
    EXPECT_FALSE(conversion.value) << c.line;
    EXPECT_EQ(conversion.message, c.message) << c.line;
  }
}

// --- Single keys ------------------------------------------------------------

TEST(ReadKeyAnswerTest, KeyWithoutCharacterGivesCodeZeroOnlyOnce) {
  // F1 must give one zero character and nothing more: if its scan code followed as a second
  // answer, the next read would not return "a". Neither key may leave a mark on the screen or in
  // the transcript.
  VirtualConsole vc;
  vc.keys.pressScan(scan::f1).type("a");
  EXPECT_EQ(readKeyAnswer(vc.console), std::string(1, '\0'));
  EXPECT_EQ(readKeyAnswer(vc.console), "a");
  EXPECT_EQ(vc.row(1), "");
  EXPECT_EQ(vc.display.transcript(), "");
}

TEST(NormalizeAnswerTest, FirstCharacterWithBitFiveSet) {
  // The code of the first character is combined with 0x20, which turns capitals into small
  // letters: A is 0x41 and becomes 0x61. Other codes change too: Enter 0x0D becomes 0x2D, "-", Esc
  // 0x1B becomes 0x3B, ";", and code zero becomes a blank. Digits already have the bit set. An
  // empty answer counts as a blank, and characters after the first are dropped.
  struct Case {
    std::string answer;
    std::string normalized;
  } cases[] = {
      {"", " "},
      {"A", "a"},
      {"y", "y"},
      {"Y", "y"},
      {"7", "7"},
      {" ", " "},
      {std::string(1, '\0'), " "},
      {"\r", "-"},
      {"\x1b", ";"},
      {"Yes", "y"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeAnswer(c.answer), c.normalized) << c.answer;
}

TEST(AskYesNoTest, OnlyYAndLowerYMeanYes) {
  // Everything but the two letters is a no, including Enter, Esc and keys without a character; the
  // question is not asked again.
  struct Case {
    const char* key;
    bool yes;
  } cases[] = {
      {"Y", true},      {"y", true},  {"N", false}, {"n", false},    {"\n", false},
      {"{Esc}", false}, {" ", false}, {"1", false}, {"{F1}", false}, {"{Up}", false},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    script(vc, c.key);
    EXPECT_EQ(askYesNo(vc.console, "*SAME MICROBIAL GROUP*?", true), c.yes) << c.key;
  }
}

TEST(AskYesNoTest, WritesTheQuestionAndShowsNothingOfTheKey) {
  VirtualConsole vc;
  vc.keys.type("yn");
  EXPECT_TRUE(askYesNo(
      vc.console, {"*WOULD YOU LIKE A LIST OF", int16_t{23}, "SPECIES IN DATA BASE*? "}, true));
  EXPECT_EQ(vc.row(1), "*WOULD YOU LIKE A LIST OF 23 SPECIES IN DATA BASE*?");
  // The last argument decides where the cursor goes after the answer: true ends the line here,
  // while false below leaves it behind the 11 characters of the question, in column 12.
  EXPECT_EQ(vc.cursor(), Cursor(2, 1));
  EXPECT_FALSE(askYesNo(vc.console, "*ANOTHER #?", false));
  EXPECT_EQ(vc.row(2), "*ANOTHER #?");
  EXPECT_EQ(vc.cursor(), Cursor(2, 12));
}

TEST(AskYesNoTest, CtrlPrtScSwitchesTheEchoAndAnswersNo) {
  VirtualConsole vc;
  // One key press has two effects: the echo is switched, and the same key is taken as the answer.
  script(vc, "{^P}");
  EXPECT_FALSE(askYesNo(vc.console, "*DO YOU WANT HARDCOPY FOR THIS SESSION*?", true));
  EXPECT_TRUE(echoIsOn(vc.console));
}

TEST(WaitForKeyTest, AnyKeyEndsTheWaitAndIsDiscarded) {
  for (const char* key : {"a", "{F1}", "{Left}", "\n"}) {
    VirtualConsole vc;
    script(vc, key);
    // The b behind the key shows that exactly one press is discarded, also for keys that have only
    // a scan code.
    vc.keys.type("b");
    waitForKey(vc.console);
    EXPECT_EQ(readKeyAnswer(vc.console), "b") << key;
    EXPECT_EQ(vc.row(1), "") << key;
  }
}

TEST(WaitForKeyTest, KeyTypedAheadEndsThePauseAtOnce) {
  VirtualConsole vc;
  vc.keys.type("x");
  vc.console.waitForInput();  // the key arrives before the pause message
  vc.console.printText("Hit any key");
  waitForKey(vc.console);
  // Together with the poll below this shows that the x is gone from both the key source and the
  // console, so it cannot answer a later question.
  EXPECT_EQ(vc.keys.remaining(), 0u);
  EXPECT_EQ(pollKey(vc.console), "");
}

TEST(PollKeyTest, EmptyTextCharacterOrCodeZeroAndScanCode) {
  VirtualConsole vc;
  EXPECT_EQ(pollKey(vc.console), "");
  script(vc, "{^P}a{F1}");
  // Polling does not wait for a key, so each one is first brought in by waitForInput.
  vc.console.waitForInput();
  // The length is given because the text begins with a zero byte, at which a plain literal would
  // end. 0x72 is 114, the scan code of Ctrl+PrtSc; further down 0x3b is 59, that of F1.
  EXPECT_EQ(pollKey(vc.console), std::string("\0\x72", 2));
  EXPECT_TRUE(echoIsOn(vc.console));
  vc.console.waitForInput();
  EXPECT_EQ(pollKey(vc.console), "a");
  vc.console.waitForInput();
  EXPECT_EQ(pollKey(vc.console), std::string("\0\x3b", 2));
  EXPECT_EQ(pollKey(vc.console), "");
}

}  // namespace
}  // namespace korvid
