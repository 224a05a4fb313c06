/*
 * Runs printDiagnosis on the virtual console and compares what it leaves there, mostly as whole
 * transcripts, and the name it returns. A test builds a data base from one row of percents per
 * species, puts a name file beside it, and passes results written as +, - and 0 with candidates
 * given as score and species number, counted from 1. The name file has to be in place before the
 * call, because names are looked up while the list prints. A key has to be queued too wherever the
 * report should get past its pause to the conflicts.
 */
#include "identify/diagnosis_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "identify_fixture.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

// Three spaces, a title of 22 characters and 15 more spaces put the second title at offset 40, the
// place the first test looks for it.
const std::string kHeader =
    "   **COMPUTER DIAGNOSIS**" + std::string(15, ' ') + "**IDENTIFICATION SCORE**\n";
// The last newline follows the key, not the prompt: where the input ends at the pause, the
// transcript stops one newline earlier.
const std::string kPause = "\nHit any key to continue ...\n\n";

// A name followed by its score in columns 50 to 54.
std::string candidateLine(const std::string& name, const std::string& score) {
  // Takes names of at most 49 characters, as the subtraction is unsigned and would wrap for longer
  // ones. STREPTOMYCES ALBUS has 18, so 31 spaces follow it.
  return name + std::string(49 - name.size(), ' ') + score + "\n";
}

TEST(DiagnosisReportTest, CandidatesPauseAndConflictingResults) {
  // Species 1 is 25 % positive in GELATINASE and 76 % in NITRATE; the
  // isolate is +, -, not done.
  auto database =
      makeDatabase({{25, 76, 50}, {90, 10, 50}, {50, 50, 50}}, {"GELATINASE", "NITRATE", "UREA"});
  NameFile names(*database, {"STREPTOMYCES ALBUS", "STREPTOMYCES GRISEUS", "STREPTOMYCES NIGER"});
  CandidateList candidates = candidatesOf({{0.953f, 1}, {0.047f, 2}});
  VirtualConsole vc;
  vc.keys.type("k");
  SpeciesCatalogue catalogue;
  std::string best = printDiagnosis(vc.console, catalogue, *database, resultsOf("+-0"), candidates);

  // UREA was not done and so has no line, and only the first candidate is set against the isolate.
  EXPECT_EQ(vc.display.transcript(), "\n" + kHeader + candidateLine("STREPTOMYCES ALBUS", "0.953") +
                                         candidateLine("STREPTOMYCES GRISEUS", "0.047") + kPause +
                                         "*ISOLATE TEST RESULTS AGAINST STREPTOMYCES ALBUS*\n"
                                         "GELA    0.250    +\n"
                                         "NITR    0.760    -\n");
  EXPECT_EQ(vc.display.row(2).find("**COMPUTER"), 3u);
  EXPECT_EQ(vc.display.row(2).find("**IDENTIFICATION"), 40u);
  EXPECT_EQ(vc.display.bells(), 1);
  EXPECT_EQ(vc.keys.remaining(), 0u);
  EXPECT_EQ(best, "STREPTOMYCES ALBUS");
}

TEST(DiagnosisReportTest, PausesAfterTheCandidatesBeforeAnyConflict) {
  // 25 % with a + is a conflict, so its absence from the transcript shows that nothing of the
  // conflict list is printed before the key arrives.
  auto database = makeDatabase({{25}});
  NameFile names(*database, {"ALBUS"});
  VirtualConsole vc;  // no key for the pause: the wait ends the input
  SpeciesCatalogue catalogue;
  EXPECT_THROW(
      printDiagnosis(vc.console, catalogue, *database, resultsOf("+"), candidatesOf({{1.0f, 1}})),
      RunTimeError);
  EXPECT_EQ(vc.display.transcript(),
            "\n" + kHeader + candidateLine("ALBUS", "1.000") + "\nHit any key to continue ...\n");
}

// A + conflicts at 25 % or less and a - at 76 % or more; the rows stand on both sides of each
// limit.
TEST(DiagnosisReportTest, ConflictThresholdsAndTestNameField) {
  struct Case {
    std::string testName;
    int percent;  // of the best species
    char result;
    std::string expected;  // the lines under the heading
  } cases[] = {
      {"GELATINASE", 25, '+', "GELA    0.250    +\n"},
      {"GELATINASE", 26, '+', "          NONE\n"},
      {"GELATINASE", 76, '-', "GELA    0.760    -\n"},
      {"GELATINASE", 75, '-', "          NONE\n"},
      {"AB", 0, '+', "AB      0.000    +\n"},  // a short name filled to four
      {"AB", 100, '-', "AB      1.000    -\n"},
      {"AB", 0, '0', "          NONE\n"},  // not done never conflicts
      {"AB", 100, '0', "          NONE\n"},
  };
  for (const Case& c : cases) {
    auto database = makeDatabase({{c.percent}, {50}}, {c.testName});
    NameFile names(*database, {"BEST", "OTHER"});
    VirtualConsole vc;
    vc.keys.type(" ");
    SpeciesCatalogue catalogue;
    printDiagnosis(vc.console, catalogue, *database, resultsOf(std::string(1, c.result)),
                   candidatesOf({{0.6f, 1}, {0.4f, 2}}));
    const std::string& text = vc.display.transcript();
    const std::string heading = "*ISOLATE TEST RESULTS AGAINST BEST*\n";
    // Stops here if the heading is missing: npos plus the heading's length would wrap to a small
    // index and compare unrelated text.
    ASSERT_NE(text.find(heading), std::string::npos) << c.percent << c.result;
    EXPECT_EQ(text.substr(text.find(heading) + heading.size()), c.expected)
        << c.testName << " " << c.percent << c.result;
  }
}

TEST(DiagnosisReportTest, ScoreColumnFollowsTheTabRule) {
  // A name of 49 characters keeps its score on its row; one of 50 moves it
  // to column 50 of the next row.
  const std::string fits(49, 'A'), tooLong(50, 'B');
  auto database = makeDatabase({{50}, {50}});
  NameFile names(*database, {fits, tooLong});
  VirtualConsole vc;
  vc.keys.type(" ");
  SpeciesCatalogue catalogue;
  printDiagnosis(vc.console, catalogue, *database, resultsOf("0"),
                 candidatesOf({{0.5f, 1}, {0.5f, 2}}));
  // Row 1 is blank and row 2 holds the titles, so the candidates begin on row 3.
  EXPECT_EQ(vc.row(3), fits + "0.500");
  EXPECT_EQ(vc.row(4), tooLong);
  EXPECT_EQ(vc.row(5), std::string(49, ' ') + "0.500");
}

TEST(DiagnosisReportTest, EmptyListNamesNoSpecies) {
  // No name file at all: an empty list must not look up any name.
  auto database = makeDatabase({{50}});
  TempDir empty;
  database->directory = DataDirectory(empty.path());
  VirtualConsole vc;
  // Leaves the cursor in mid-line, so the report's first newline ends this line and no blank row
  // comes before the titles.
  vc.console.printText("+-0");  // the line typed in column entry
  vc.keys.type(" ");
  SpeciesCatalogue catalogue;
  CandidateList candidates = candidatesOf({{0.002f, 1}});
  // The entry stays in the list but is no longer counted, so the report must go by the count.
  candidates.count = 0;
  std::string best = printDiagnosis(vc.console, catalogue, *database, resultsOf("0"), candidates);

  EXPECT_EQ(vc.display.transcript(),
            "+-0\n" + kHeader + kPause + "*NO SPECIES REACHED AN IDENTIFICATION SCORE OF 0.010*\n");
  EXPECT_EQ(best, "");
}

TEST(DiagnosisReportTest, FailedLookupReportsTheLinesOfTheDiagnosisList) {
  struct Case {
    std::vector<std::string> names;  // empty: no name file
    ErrorCode code;
    int line;
  } cases[] = {
      {{}, ErrorCode::fileNotFound, 1470},
      {{"ONLY ONE"}, ErrorCode::inputPastEndOfFile, 1500},
  };
  for (const Case& c : cases) {
    auto database = makeDatabase({{50}, {50}});
    TempDir dir;
    std::optional<NameFile> names;
    if (c.names.empty()) {
      database->directory = DataDirectory(dir.path());
    } else {
      // Held outside the branch so that the name file object lives until the report has run.
      names.emplace(*database, c.names);
    }
    VirtualConsole vc;
    SpeciesCatalogue catalogue;
    try {
      // Species 2 is asked for, so a file with one name ends before it is reached. No key is
      // queued, since the error comes before the pause.
      printDiagnosis(vc.console, catalogue, *database, resultsOf("0"), candidatesOf({{0.5f, 2}}));
      ADD_FAILURE() << "no error";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_EQ(error.lineNumber(), c.line);
    }
    EXPECT_EQ(vc.display.transcript(), "\n" + kHeader) << "the header stays on the screen";
  }
}

}  // namespace
}  // namespace korvid
