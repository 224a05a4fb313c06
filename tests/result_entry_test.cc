/*
 * Feeds typed lines to enterTestResults and compares the whole display transcript and the stored
 * codes with what is expected. Prompted entry asks for one code per test and repeats the question
 * until it gets one; column entry prints the names downwards and takes all codes in a single line.
 * A refused line must leave its message on the display and no trace in the results. Keys are
 * queued before the call, so a test has to type enough lines for the entry to finish.
 */
#include "identify/result_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "identify_fixture.h"

namespace korvid {
namespace {

constexpr std::string_view kPromptedMessage = "*PLEASE ENTER ONLY A +,-, OR 0(ZERO)*";
constexpr std::string_view kCodeMessage = "*ERROR, PLEASE ENTER EITHER A +, -, OR 0(ZERO)*";
constexpr std::string_view kCountMessage = "*PLEASE ENTER EXACTLY 12 RESULTS*";

// Joins the codes of tests 1 to the given count, in test order, for comparison with a plain
// string.
std::string codesOf(const TestResults& results, int tests) {
  std::string codes;
  for (int t = 1; t <= tests; ++t) codes += results.at(t);
  return codes;
}

// Three tests, the longest name 10 characters.
std::unique_ptr<ReferenceDatabase> threeTests() {
  return makeDatabase({{50, 50, 50}}, {"GELATINASE", "NITRATE", "UREA"});
}

TEST(PromptedEntryTest, QuestionMarksStandInColumnWidthPlusThree) {
  auto database = threeTests();
  VirtualConsole vc;
  vc.keys.type("+\n-\n0\n");
  TestResults results;
  enterTestResults(vc.console, *database, EntryMode::promptedEntry, results);

  EXPECT_EQ(vc.display.transcript(), "GELATINASE  ? +\nNITRATE     ? -\nUREA        ? 0\n");
  // Index 12 counts from 0 and is thus column 13: the longest name's 10 characters plus 3.
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(vc.display.row(row)[12], '?') << row;
  EXPECT_EQ(codesOf(results, 3), "+-0");
  EXPECT_EQ(vc.cursor(), std::make_pair(4, 1));
}

TEST(PromptedEntryTest, AnythingButOneCodeIsAskedAgainWithoutTheName) {
  // A letter, an empty line, two codes, the letter o; blanks around a code
  // are removed by the line conversion.
  auto database = threeTests();
  VirtualConsole vc;
  // Seven lines for three tests: the first four are refused, the blank-padded plus answers
  // GELATINASE, and the last two answer NITRATE and UREA.
  vc.keys.type("x\n\n+-\no\n + \n-\n0\n");
  TestResults results;
  enterTestResults(vc.console, *database, EntryMode::promptedEntry, results);

  const std::string message(kPromptedMessage);
  EXPECT_EQ(vc.display.transcript(), "GELATINASE  ? x\n" + message + "\n? \n" + message +
                                         "\n? +-\n" + message + "\n? o\n" + message +
                                         "\n?  + \nNITRATE     ? -\nUREA        ? 0\n");
  EXPECT_EQ(codesOf(results, 3), "+-0");
}

// Twelve tests, the longest names 8 characters: 8 rows of 12 characters.
std::unique_ptr<ReferenceDatabase> twelveTests() {
  return makeDatabase({std::vector<int>(12, 50)},
                      {"GELATIN", "NITRATE", "UREA", "CASEIN", "XYLOSE", "MALTOSE", "SUCROSE",
                       "LACTOSE", "STARCH", "ESCULIN", "MOTILITY", "CATALASE"});
}
// The empty line and the heads, as printed.
const std::string kTwelveHeads =
    "\n"
    "GNUCXMSLSEMC\n"
    "EIRAYAUATSOA\n"
    "LTESLLCCACTT\n"
    "ARAEOTRTRUIA\n"
    "TA ISOOOCLLL\n"
    "IT NESSSHIIA\n"
    "NE   EEE NTS\n"
    "          YE\n";

TEST(ColumnEntryTest, NamesReadDownwardsAboveTheTypedLine) {
  auto database = twelveTests();
  VirtualConsole vc;
  vc.keys.type("+-0+-0+-0+-0\n");
  TestResults results;
  enterTestResults(vc.console, *database, EntryMode::columnEntry, results);

  EXPECT_EQ(vc.display.transcript(), kTwelveHeads + "+-0+-0+-0+-0");
  EXPECT_EQ(vc.row(1), "");
  EXPECT_EQ(vc.row(2), "GNUCXMSLSEMC");
  EXPECT_EQ(vc.row(10), "+-0+-0+-0+-0");
  // The heads fill rows 2 to 9, so the codes stand in row 10 and the cursor rests behind the
  // twelfth. No line end is printed after an accepted line.
  EXPECT_EQ(vc.cursor(), std::make_pair(10, 13)) << "the typed line stays current";
  EXPECT_EQ(codesOf(results, 12), "+-0+-0+-0+-0");
}

TEST(ColumnEntryTest, WrongLinesGiveTheirMessageAndFreshHeads) {
  // The length decides first, then the characters: thirteen characters starting with x give the
  // count message, while twelve ending in x give the code message.
  struct Case {
    std::string typed;
    std::string_view message;
  } cases[] = {
      {"+-0", kCountMessage},
      {"+ - 0 + - 0 + - 0 + - 0", kCountMessage},  // 23 characters
      {"+-0+-0+-0+-0+", kCountMessage},
      {"", kCountMessage},
      {"+-0+-0+-0+-x", kCodeMessage},
      {"+-O+-0+-0+-0", kCodeMessage},    // the letter O
      {"+-0+-0 +-0+-", kCodeMessage},    // a blank
      {"x+-0+-0+-0+-0", kCountMessage},  // the length is checked first
  };
  for (const Case& c : cases) {
    auto database = twelveTests();
    VirtualConsole vc;
    // The second line is valid and begins with a minus, unlike the refused ones, so codes kept
    // from the first attempt would show up in the comparison.
    vc.keys.type(c.typed + "\n-0+-0+-0+-0+\n");
    TestResults results;
    enterTestResults(vc.console, *database, EntryMode::columnEntry, results);

    // The typed line, the message, two empty lines, the heads again.
    EXPECT_EQ(vc.display.transcript(), kTwelveHeads + c.typed + "\n" + std::string(c.message) +
                                           "\n\n" + kTwelveHeads + "-0+-0+-0+-0+")
        << c.typed;
    EXPECT_EQ(codesOf(results, 12), "-0+-0+-0+-0+") << c.typed;
  }
}

}  // namespace
}  // namespace korvid
