// korvid-matrix identify.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "matrix/csv.h"
#include "matrix/database_text.h"
#include "matrix_fixture.h"
#include "piecewise_input.h"

namespace korvid {
namespace {

// Joins the results of tests 1 to testCount, counted from 1, into one text such as "+-0" that can
// be compared at once.
std::string resultsOf(const TestResults& results, int testCount) {
  std::string codes;
  for (int t = 1; t <= testCount; ++t) codes += results.at(t);
  return codes;
}

// The number of fields tells the two forms apart: with three tests, four fields are a designation
// and one result each, two fields a designation and all results together. Other counts are errors.
TEST(ParseIsolateRowTest, TakesOneResultPerColumnOrOneColumnOfAllResults) {
  struct Case {
    std::vector<std::string> fields;
    std::string results;  // when well formed
    // Empty for a well formed row. Columns are counted with the designation as column 1, so a bad
    // second test is in column 3; within a single column of results, characters are counted from 1
    // as well.
    std::string error;
  } cases[] = {
      {{"A1", "+", "-", "0"}, "+-0", ""},
      {{"A1", "+-0"}, "+-0", ""},
      {{"", "000"}, "000", ""},
      {{"A1", "+", "x", "0"}, "", "column 3: \"x\" is not +, - or 0"},
      {{"A1", "+", "", "0"}, "", "column 3: \"\" is not +, - or 0"},
      {{"A1", "+", "--", "0"}, "", "column 3: \"--\" is not +, - or 0"},
      {{"A1", "+", " -", "0"}, "", "column 3: \" -\" is not +, - or 0"},
      {{"A1", "+-O"}, "", "column 2, character 3: \"O\" is not +, - or 0"},
      {{"A1", "+-"}, "", "column 2 holds 2 characters; the group has 3 tests"},
      {{"A1", "+ - 0"}, "", "column 2 holds 5 characters; the group has 3 tests"},
      {{"A1", "+", "-"},
       "",
       "3 columns; a row holds a designation and 3 results, or a designation and one column "
       "of 3 results"},
      {{"A1"}, "", "1 column;"},
  };
  for (const Case& c : cases) {
    IsolateRow row = parseIsolateRow(c.fields, 3);
    if (c.error.empty()) {
      EXPECT_EQ(row.error, "") << c.fields[1];
      EXPECT_EQ(row.designation, c.fields[0]);
      EXPECT_EQ(resultsOf(row.results, 3), c.results);
    } else {
      // Only the start is compared, which lets the last case give just "1 column;" for a longer
      // message.
      EXPECT_EQ(row.error.rfind(c.error, 0), 0u) << row.error;
    }
  }
}

// Two species with (90, 10, 50) and (20, 80, 50) in three tests.
struct TwoSpeciesGroup {
  // The counts 2 and 3 have to agree with the rows and columns the constructor writes, and the
  // file names with the ones it writes them under.
  ToolGroup group{GroupRow{"TWOORG.DAT", "TWOTES.DAT", "TWOIDAT.DAT", 2, 3}, "Group W"};
  TempDir dir;
  TwoSpeciesGroup() {
    dir.write("TWOORG.DAT", nameFileText({"C. first", "C. second, var. b"}));
    dir.write("TWOTES.DAT", nameFileText({"Motility", "Urease", "Gelatin"}));
    dir.write("TWOIDAT.DAT", matrixFileText({{90, 10, 50}, {20, 80, 50}}));
  }
  // Each call loads the files again, so a test may rewrite one of them after the fixture is made,
  // or between two calls, and the next call sees the change.
  ToolRun identify(const std::string& input) {
    return runCommand(
        [&](ToolStreams s) { return identifyIsolates(group, DataDirectory(dir.path()), s); },
        input);
  }
};

// Scores are shares of the summed likelihoods over the tests done. For A1 they are 0.9 * 0.9 =
// 0.81 and 0.2 * 0.2 = 0.04, so 0.81 / 0.85 = 0.953; for A 2 they are 0.9 * 0.1 = 0.09 and 0.2 *
// 0.8 = 0.16, so the second species leads with 0.640. The blank line is passed over without a
// message. Conflicting tests and the verdict stand in the row of rank 1 only: A 2 is + in
// Motility, where its first candidate has 0.200.
TEST(IdentifyIsolatesTest, WritesEachIsolatesCandidatesWithTheProgramsScores) {
  TwoSpeciesGroup fixture;
  ToolRun run = fixture.identify(
      "strain,Motility,Urease,Gelatin\r\n"
      "A1,+,-,0\r\n"
      "\r\n"
      "\"A 2, repeat\",++0\r\n");
  EXPECT_EQ(run.status, kToolSuccess) << run.err;
  EXPECT_EQ(run.err, "");
  // The fractions, distances and deviates: (1, 0.1, -1600 / sqrt(2 * 900 *
  // 6400)) and (1/16, 0.8, 9600 / that root) for A1; for A 2, (1/4, sqrt(0.34),
  // 3600 / sqrt(2 * 1600 * 3600)) and (1/9, sqrt(0.41), 6400 / the first root).
  // Gelatin, the only test not done, is 50 in both: nothing to do next.
  EXPECT_EQ(
      run.out,
      "designation,rank,species number,species,score,conflicting tests,modal likelihood fraction,"
      "taxonomic distance,standard deviate,verdict,tests to do next\r\n"
      "A1,1,1,C. first,0.953,,1.00,0.100,-0.47,not identified,\r\n"  // 81/85 and 4/85
      "A1,2,2,\"C. second, var. b\",0.047,,0.0625,0.800,2.83,,\r\n"
      "\"A 2, repeat\",1,2,\"C. second, var. b\",0.640,Motility 0.200 +,0.250,0.583,1.06,not "
      "identified,"
      "\r\n"  // 1600 against 900
      "\"A 2, repeat\",2,1,C. first,0.360,,0.111,0.640,1.89,,\r\n");
}

// Designations and names are written so that a spreadsheet shows them as
// text; a designation written that way reads back as it was, and so does a
// header row that export wrote.
TEST(IdentifyIsolatesTest, DesignationsAndNamesThatLookLikeFormulasAreWrittenAsText) {
  TwoSpeciesGroup fixture;
  fixture.dir.write("TWOORG.DAT", nameFileText({"=C. first", "C. second, var. b"}));
  fixture.dir.write("TWOTES.DAT", nameFileText({"@Motility", "Urease", "Gelatin"}));
  // The header's '@Motility has to match the name @Motility in the file; with the apostrophe kept
  // it would name no test and the header would be refused.
  ToolRun run = fixture.identify(
      "strain,'@Motility,Urease,Gelatin\r\n"
      "=cmd|' /C calc'!A0,+-0\r\n"
      "'-2,++0\r\n");
  EXPECT_EQ(run.status, kToolSuccess) << run.err;
  EXPECT_NE(run.out.find("\r\n'=cmd|' /C calc'!A0,1,1,'=C. first,0.953,,1.00,0.100,-0.47,"),
            std::string::npos)
      << run.out;
  // The input was already '-2. Had the apostrophe not been taken off on reading, the output would
  // carry two.
  EXPECT_NE(run.out.find("\r\n'-2,1,2,\"C. second, var. b\",0.640,'@Motility 0.200 +,"),
            std::string::npos)
      << run.out;
}

// A header names the tests by name: its columns may stand in any order, and
// each row is read by them; a message names the row's own column.
TEST(IdentifyIsolatesTest, AHeaderInAnyOrderOfTheTestsReadsEachRowByItsColumns) {
  TwoSpeciesGroup fixture;
  ToolRun inOrder = fixture.identify("A1,+,-,0\r\n");
  // Read by the header, A1's 0, +, - are Gelatin, Motility and Urease, the same isolate as "+,-,0"
  // in the group's order. A2's fault is in the group's first test but is reported as column 3,
  // where the user finds it.
  ToolRun moved = fixture.identify(
      "strain,Gelatin,Motility,Urease\r\n"
      "A1,0,+,-\r\n"
      "A2,0,x,-\r\n"
      "A3,+-0\r\n");
  EXPECT_EQ(moved.status, kToolFindings);
  EXPECT_EQ(moved.err, "korvid-matrix: line 3: column 3: \"x\" is not +, - or 0; row skipped\n");
  // The part compared starts after the heading row of the output; the 2 steps over its CR LF.
  EXPECT_NE(moved.out.find(inOrder.out.substr(inOrder.out.find("\r\n") + 2)), std::string::npos)
      << moved.out;
  // A single column of results keeps the group's own order whatever the header says. Read in the
  // header's order, "+-0" would be Gelatin +, Motility - and Urease 0, which favours the second
  // species.
  EXPECT_NE(moved.out.find("\r\nA3,1,1,C. first,0.953,"), std::string::npos) << moved.out;
}

// A first row that names any of the group's tests is a header; one that
// does not name each test once is refused before anything is written.
TEST(IdentifyIsolatesTest, AHeaderThatDoesNotNameEachTestOnceIsRefusedWhole) {
  struct Case {
    std::string header;
    std::string fault;
  } cases[] = {
      {"strain,Motility,Ureas,Gelatin", "column 3, \"Ureas\", names no test of the group"},
      {"strain,Motility,Urease,Motility", "columns 2 and 4 both name \"Motility\""},
      {"strain,Motility,Urease", "the header has 3 columns, not 4"},
      {"strain,Motility,Urease,Gelatin,Gelatin", "the header has 5 columns, not 4"},
  };
  for (const Case& c : cases) {
    TwoSpeciesGroup fixture;
    // The row under the header is well formed, so the empty output below can only come from the
    // header. Not even the output's heading row is written.
    ToolRun run = fixture.identify(c.header + "\r\nA1,+,-,0\r\n");
    EXPECT_EQ(run.status, kToolCannotRun) << c.header;
    EXPECT_EQ(run.out, "") << c.header;
    EXPECT_EQ(run.err, "korvid-matrix: line 1: " + c.fault +
                           "; a header names the designation and each of the 3 tests once, in "
                           "any order; nothing identified\n");
  }
}

TEST(IdentifyIsolatesTest, InputInUtf16OrUtf32IsRefusedBeforeAnyRow) {
  struct Case {
    // Built from single characters because a string literal would end at its first NUL. The UTF-32
    // mark begins with the two bytes of the UTF-16 mark, so a check for UTF-16 made first would
    // give the last case the wrong name.
    std::string input;
    std::string encoding;
  } cases[] = {
      {{'\xFF', '\xFE', 'A', '\0', '1', '\0'}, "UTF-16"},
      {{'A', '\0', '1', '\0', ',', '\0'}, "UTF-16"},  // without its mark
      {{'\xFF', '\xFE', '\0', '\0', 'A', '\0', '\0', '\0'}, "UTF-32"},
  };
  for (const Case& c : cases) {
    TwoSpeciesGroup fixture;
    ToolRun run = fixture.identify(c.input);
    EXPECT_EQ(run.status, kToolCannotRun) << c.encoding;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "korvid-matrix: the input is " + c.encoding + ", not UTF-8: save it as CSV UTF-8\n");
  }
}

// A designation is kept up to the longest text; a longer one is reported
// with its length and its row skipped. A long cell is quoted in part.
TEST(IdentifyIsolatesTest, ACellLongerThanATextOrAScreenIsReportedByItsLength) {
  TwoSpeciesGroup fixture;
  const std::string longest(kLongestCsvField, 'd');
  // Four rows: a designation of exactly the longest length, one a character longer, a result cell
  // of 300 characters and an ordinary row. The last shows that reading goes on after both kinds of
  // skipped row.
  ToolRun run = fixture.identify(longest + ",+-0\n" + longest + "d,+-0\nA3," +
                                 std::string(300, '+') + ",-,0\nA4,+-0\n");
  EXPECT_EQ(run.status, kToolFindings);
  EXPECT_EQ(run.err,
            "korvid-matrix: line 2: column 1 holds 32768 characters, more than the 32767 a cell "
            "may hold; row skipped\n"
            "korvid-matrix: line 3: column 2: \"" +
                std::string(kLongestQuote, '+') +
                "\"... (300 characters) is not +, - or 0; row skipped\n");
  EXPECT_NE(run.out.find("\r\n" + longest + ",1,1,C. first,0.953,"), std::string::npos);
  // The second candidate's row repeats the long designation in full.
  EXPECT_NE(run.out.find("\r\n" + longest + ",2,2,"), std::string::npos);
  EXPECT_NE(run.out.find("\r\nA4,1,1,C. first,0.953,"), std::string::npos) << run.out;
}

TEST(IdentifyIsolatesTest, TheVerdictFollowsTheLimitsGiven) {
  // "+-0" scores 81/85 for the first species, deviate -0.47.
  TwoSpeciesGroup fixture;
  struct Case {
    // The least score, then the greatest deviate. The score 0.953 reaches 0.95, so the deviate
    // decides: -0.47 is within 3.0, which is acceptable, but above -0.5, which is atypical. Under
    // the default limits the same score is not enough.
    VerdictLimits limits;
    std::string verdict;
  } cases[] = {
      {{}, "not identified"},
      {{0.95, 3.0}, "acceptable"},
      {{0.95, -0.5}, "atypical"},
  };
  for (const Case& c : cases) {
    ToolRun run = runCommand(
        [&](ToolStreams s) {
          return identifyIsolates(fixture.group, DataDirectory(fixture.dir.path()), s, c.limits);
        },
        "A1,+-0\n");
    EXPECT_EQ(run.status, kToolSuccess) << run.err;
    EXPECT_NE(run.out.find("\r\nA1,1,1,C. first,0.953,,1.00,0.100,-0.47," + c.verdict + ",\r\n"),
              std::string::npos)
        << run.out;
  }
}

TEST(IdentifyIsolatesTest, AnswersEachRowBeforeReadingTheNext) {
  TwoSpeciesGroup fixture;
  std::ostringstream out, err;
  std::vector<std::string> outputAtEachRead;
  // Each row is exactly 9 bytes with its line feed, so one piece is one row. The callback keeps
  // what had been written when each piece was asked for; a reader that waited for more input
  // before answering would leave A1 out of the second copy.
  PiecewiseInput input("A1,+,-,0\nA2,-,+,0\n", 9, [&] { outputAtEachRead.push_back(out.str()); });
  std::istream in(&input);
  EXPECT_EQ(identifyIsolates(fixture.group, DataDirectory(fixture.dir.path()), {in, out, err}),
            kToolSuccess);
  // The copies are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(outputAtEachRead.size(), 2u);
  EXPECT_EQ(outputAtEachRead[0].find("\r\nA1,"), std::string::npos) << outputAtEachRead[0];
  EXPECT_NE(outputAtEachRead[1].find("\r\nA1,2,2,"), std::string::npos)
      << outputAtEachRead[1];  // both of A1's
  EXPECT_EQ(outputAtEachRead[1].find("\r\nA2,"), std::string::npos) << outputAtEachRead[1];
  EXPECT_NE(out.str().find("\r\nA2,1,2,"), std::string::npos) << out.str();
}

TEST(IdentifyIsolatesTest, ShowsProgressOnlyWhereAskedAndLeavesTheOutputAsItWas) {
  TwoSpeciesGroup fixture;
  const std::string input = "A1,+,-,0\nA2,-,+,0\nA3,+,-\n";
  ToolRun quiet = fixture.identify(input);
  // Each reading of the clock 0.6 s after the one before.
  std::chrono::steady_clock::time_point now{};
  // Time moves only when it is read, so the figures expected below depend on how often the clock
  // is called. An added or dropped reading changes them.
  ProgressClock clock = [&] { return now += std::chrono::milliseconds(600); };
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = identifyIsolates(fixture.group, DataDirectory(fixture.dir.path()),
                                {in, out, err, true, clock});
  EXPECT_EQ(status, quiet.status);
  EXPECT_EQ(out.str(), quiet.out);
  // Clears from the cursor to the end of the line. Without it a shorter progress text, such as "1
  // row per second" after "2 rows per second", would leave the tail of the longer one on the
  // screen.
  const std::string erase = "\x1b[K";
  // Rates are rounded to whole rows: 2 rows in 1.2 s are 1.67, shown as 2, and 3 rows in 2.4 s are
  // 1.25, shown as 1. A3, which is skipped, still counts as done. The message for it begins on a
  // cleared line, so that it does not run on from the progress text.
  EXPECT_EQ(err.str(), "\rkorvid-matrix: 2 rows done, 2 rows per second" +
                           erase +                     // drawn at 1.2 s
                           "\r" + erase + quiet.err +  // taken off for the message
                           "\rkorvid-matrix: 3 rows done, 2 rows per second" + erase +
                           "\rkorvid-matrix: 3 rows done, 1 row per second" + erase +
                           "\n");  // the end, at 2.4 s
}

TEST(IdentifyIsolatesTest, AMalformedRowIsReportedWithItsLineAndSkipped) {
  TwoSpeciesGroup fixture;
  ToolRun run = fixture.identify(
      "A1,+,-,0\n"
      "A2,+,-\n"
      "\"A3\nsecond line\",+-x\n"
      "A4,+,\"-\"0,0\n"
      "A5,-,+,0\n");
  EXPECT_EQ(run.status, kToolFindings);
  EXPECT_EQ(run.err,
            "korvid-matrix: line 2: 3 columns; a row holds a designation and 3 results, or a "
            "designation and one "
            "column of 3 results; row skipped\n"
            "korvid-matrix: line 3: column 2, character 3: \"x\" is not +, - or 0; row skipped\n"
            "korvid-matrix: line 5: text after the closing double quote of a field; row skipped\n");
  EXPECT_NE(run.out.find("\r\nA1,1,1,"), std::string::npos) << run.out;
  // A5 follows three rows with different faults, the last of them in its quoting, and is still
  // read as a row of its own.
  EXPECT_NE(run.out.find("\r\nA5,1,2,"), std::string::npos) << run.out;
}

TEST(IdentifyIsolatesTest, ACellQuotedInAMessageShowsItsControlCharactersAndStrayBytesEscaped) {
  struct Case {
    // The C1 case is split into two literals because a hexadecimal escape takes in every hex digit
    // after it, and "31" would be read as part of \x9b.
    std::string cell;
    // Control characters appear by code point, and bytes that do not form UTF-8 by their value, so
    // a terminal showing the message does not act on an escape sequence from the input. Other
    // characters stay as they are.
    std::string shown;
  } cases[] = {
      {"\"+\n-\"", "\"+<U+000A>-\""},
      {"\"\r\"", "\"<U+000D>\""},
      {"\x1b[2J", "\"<U+001B>[2J\""},
      {"\x7f", "\"<U+007F>\""},
      {"\xc2\x9b"
       "31m",
       "\"<U+009B>31m\""},  // the C1 control CSI, in UTF-8
      {"\xff+", "\"<0xFF>+\""},
      {"\xc3", "\"<0xC3>\""},        // a sequence cut short
      {"\xc3\xa9", "\"\xc3\xa9\""},  // é is shown as it is
  };
  for (const Case& c : cases) {
    TwoSpeciesGroup fixture;
    ToolRun run = fixture.identify("A1," + c.cell + ",-,0\n");
    EXPECT_EQ(run.err,
              "korvid-matrix: line 1: column 2: " + c.shown + " is not +, - or 0; row skipped\n")
        << c.shown;
  }
}

TEST(IdentifyIsolatesTest, ARowWhoseIdentificationEndsInARunTimeErrorIsSkipped) {
  TwoSpeciesGroup fixture;
  // The first species now has 0 in Motility. A1 is + there and fails; A2 is - there and goes
  // through, so the error belongs to the isolate and not to the load.
  fixture.dir.write("TWOIDAT.DAT", matrixFileText({{0, 10, 50}, {20, 80, 50}}));
  ToolRun run = fixture.identify("A1,+,-,0\nA2,-,-,0\n");
  EXPECT_EQ(run.status, kToolFindings);
  EXPECT_EQ(
      run.err.rfind(
          "korvid-matrix: line 1: Illegal function call in line 940 of module KORVID2  at address ",
          0),
      0u)
      << run.err;
  EXPECT_NE(run.out.find("\r\nA2,1,"), std::string::npos) << run.out;
  // None of A1's rows is written, not even one for the second species, which has no 0.
  EXPECT_EQ(run.out.find("A1"), std::string::npos) << run.out;

  // A candidate past the end of the name file fails as the diagnosis's lookup
  // does; one whose name the file holds is found all the same. (Species 2,
  // (1, 99, 50), scores 1/8101 for "+-0", below 0.01.)
  fixture.dir.write("TWOIDAT.DAT", matrixFileText({{90, 10, 50}, {1, 99, 50}}));
  // A name file with fewer names than the group has species still loads; the lack shows only when
  // a candidate's name is looked up.
  fixture.dir.write("TWOORG.DAT", nameFileText({"C. first"}));
  // For "-+0" the likelihoods are 0.1 * 0.1 = 0.01 and 0.99 * 0.99 = 0.9801, so species 2, whose
  // name is absent, is a candidate. A2 has species 1 alone and needs only the first name. A3
  // repeats A1 to show that the lookup fails again after one that succeeded.
  run = fixture.identify("A1,-,+,0\nA2,+,-,0\nA3,-,+,0\n");
  EXPECT_EQ(run.status, kToolFindings);
  const std::string pastTheEnd = (fixture.dir.path() / "TWOORG.DAT").string() +
                                 ": Input past end of file in line 1500 of module KORVID2 ";
  EXPECT_NE(run.err.find("line 1: " + pastTheEnd), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("line 3: " + pastTheEnd), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("\r\nA2,1,1,C. first,1.000,"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("A1"), std::string::npos) << run.out;

  // A name longer than a text can be ends the lookup that reaches it with
  // "Out of string space", as it ends the program's.
  fixture.dir.write("TWOORG.DAT", nameFileText({"C. first", std::string(40000, 'x')}));
  // The name of 40000 characters is past the 32767 a text may hold. A2 never needs it and is
  // answered as before.
  run = fixture.identify("A1,-,+,0\nA2,+,-,0\n");
  EXPECT_EQ(run.status, kToolFindings);
  EXPECT_NE(run.err.find("line 1: " + (fixture.dir.path() / "TWOORG.DAT").string() +
                         ": Out of string space in line 1500 of module KORVID2 "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("\r\nA2,1,1,C. first,1.000,"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("A1"), std::string::npos) << run.out;
}

TEST(IdentifyIsolatesTest, AnIsolateWithoutCandidatesGetsARowOfItsOwn) {
  // 101 equal species: with every test not done each scores 1/101, below 0.01.
  ToolGroup group{GroupRow{"MANORG.DAT", "MANTES.DAT", "MANIDAT.DAT", 101, 1}, "Group M"};
  TempDir dir;
  std::vector<std::string> names;
  for (int s = 1; s <= 101; ++s) names.push_back("S" + std::to_string(s));
  dir.write("MANORG.DAT", nameFileText(names));
  dir.write("MANTES.DAT", nameFileText({"Only"}));
  // The inner braces make a row of one percentage, 50, for each of the 101 species.
  dir.write("MANIDAT.DAT", matrixFileText(std::vector<std::vector<int16_t>>(101, {50})));
  ToolRun run = runCommand(
      [&](ToolStreams s) { return identifyIsolates(group, DataDirectory(dir.path()), s); },
      "none,0\n");
  // Finding no candidate is a valid answer and not a fault of the row, so the status is success.
  // The row keeps all eleven columns, with only the designation and the verdict filled.
  EXPECT_EQ(run.status, kToolSuccess);
  EXPECT_EQ(
      run.out,
      "designation,rank,species number,species,score,conflicting tests,modal likelihood fraction,"
      "taxonomic distance,standard deviate,verdict,tests to do next\r\n"
      "none,,,,,,,,,not identified,\r\n");
}

TEST(IdentifyIsolatesTest, ADataBaseThatDoesNotLoadEndsBeforeAnyRow) {
  TwoSpeciesGroup fixture;
  // The group's files are loaded before anything is written, so a missing one leaves the output
  // empty, without even its heading row.
  std::filesystem::remove(fixture.dir.path() / "TWOTES.DAT");
  ToolRun run = fixture.identify("A1,+,-,0\n");
  EXPECT_EQ(run.status, kToolCannotRun);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("TWOTES.DAT: File not found in line 480"), std::string::npos) << run.err;
}

// The identifier that identify uses, kept for isolate after isolate (the
// browser page keeps one per chosen group): the same rows as identify
// writes, with the limits it was made with even after the caller's are gone.
TEST(IsolateIdentifierTest, AnswersIsolateAfterIsolateAsIdentifyWritesThem) {
  TwoSpeciesGroup fixture;
  const std::string header =
      "designation,rank,species number,species,score,conflicting tests,modal likelihood fraction,"
      "taxonomic distance,standard deviate,verdict,tests to do next\r\n";
  struct Case {
    std::optional<VerdictLimits> limits;
    std::string isolate;
  } cases[] = {
      {std::nullopt, "+-0"},
      {std::nullopt, "++0"},
      {VerdictLimits{0.95, 3.0}, "+-0"},
      {VerdictLimits{0.95, -0.5}, "+-0"},
  };
  for (const Case& c : cases) {
    // The limits passed here are a temporary that is gone once this statement ends, so the
    // identifier has to hold its own copy; a kept reference would dangle in the calls below.
    std::unique_ptr<IsolateIdentifier> identifier =
        c.limits ? std::make_unique<IsolateIdentifier>(VerdictLimits(*c.limits))
                 : std::make_unique<IsolateIdentifier>();
    // An empty result means the load succeeded; a failed one returns its reason as text, as at the
    // end of this test.
    ASSERT_EQ(identifier->load(fixture.group, DataDirectory(fixture.dir.path())), std::nullopt);
    ToolRun run = runCommand(
        [&](ToolStreams s) {
          return identifyIsolates(fixture.group, DataDirectory(fixture.dir.path()), s,
                                  c.limits.value_or(VerdictLimits{}));
        },
        "A1," + c.isolate + "\n");
    // The same identifier answers the same isolate twice; anything left over from the first answer
    // would show in the second.
    for (int twice = 0; twice < 2; ++twice) {
      std::string rows;
      identifier->writeRows(parseIsolateRow({"A1", c.isolate}, 3), rows);
      // writeRows gives the candidate rows alone; the heading row is put before them here to match
      // what identify writes.
      EXPECT_EQ(header + rows, run.out) << c.isolate;
    }
  }
  IsolateIdentifier unloadable;
  std::filesystem::remove(fixture.dir.path() / "TWOTES.DAT");
  std::optional<std::string> why =
      unloadable.load(fixture.group, DataDirectory(fixture.dir.path()));
  ASSERT_TRUE(why.has_value());
  EXPECT_NE(why->find("TWOTES.DAT: File not found in line 480"), std::string::npos) << *why;
  // The text lacks the "korvid-matrix: " that identify's messages begin with.
  EXPECT_EQ(skippedRow(7, "why"), "line 7: why; row skipped");
}

}  // namespace
}  // namespace korvid
