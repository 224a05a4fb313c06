#include "identify/missing_tests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "identify_fixture.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

const std::string kNone = "          NONE\n";

TEST(MissingTestsTest, DifferencesOfMoreThanSixtyAmongTheTestsNotDone) {
  // Best species against the runner-up, test by test: d = 70, -70, 60, -60,
  // 61, 100, and 90 for a test that was done.
  auto database = makeDatabase({{90, 20, 80, 10, 81, 100, 100}, {20, 90, 20, 70, 20, 0, 10}});
  NameFile names(*database, {"ALBUS", "GRISEUS"});
  VirtualConsole vc;
  SpeciesCatalogue catalogue;
  printMissingTests(vc.console, catalogue, *database, resultsOf("000000+"),
                    candidatesOf({{0.7f, 1}, {0.3f, 2}}), "ALBUS");

  EXPECT_EQ(vc.display.transcript(),
            "\n*SIGNIFICANT TESTS NOT DONE TO DIFFERENTIATE ALBUS FROM GRISEUS*\n"
            "T1      7.000    +\n"
            "T2      7.000    -\n"
            "T5      6.100    +\n"
            "T6      %10.000    +\n");
}

TEST(MissingTestsTest, OneBlockPerRunnerUpComparedWithTheBest) {
  // Every test was done: each block is its heading and NONE. The list's
  // best species is 3; the name given is printed as it is.
  auto database = makeDatabase({{1, 99}, {99, 1}, {50, 50}});
  NameFile names(*database, {"FIRST", "SECOND", "THIRD"});
  VirtualConsole vc;
  SpeciesCatalogue catalogue;
  printMissingTests(vc.console, catalogue, *database, resultsOf("+-"),
                    candidatesOf({{0.5f, 3}, {0.3f, 1}, {0.2f, 2}}), "THIRD");

  EXPECT_EQ(vc.display.transcript(),
            "\n*SIGNIFICANT TESTS NOT DONE TO DIFFERENTIATE THIRD FROM FIRST*\n" + kNone +
                "\n*SIGNIFICANT TESTS NOT DONE TO DIFFERENTIATE THIRD FROM SECOND*\n" + kNone);
}

TEST(MissingTestsTest, HeadingItemsThatDoNotFitContinueOnTheNextRow) {
  // 45 + 20 + 1 + 5 characters end in column 71; the runner-up's name of 20
  // does not fit after them and starts the next row.
  const std::string best(20, 'B'), runnerUp(20, 'R');
  auto database = makeDatabase({{50}, {50}});
  NameFile names(*database, {best, runnerUp});
  VirtualConsole vc;
  SpeciesCatalogue catalogue;
  printMissingTests(vc.console, catalogue, *database, resultsOf("0"),
                    candidatesOf({{0.5f, 1}, {0.5f, 2}}), best);
  EXPECT_EQ(vc.row(2), "*SIGNIFICANT TESTS NOT DONE TO DIFFERENTIATE " + best + " FROM");
  EXPECT_EQ(vc.row(3), runnerUp + "*");
  EXPECT_EQ(vc.row(4), std::string(10, ' ') + "NONE");
}

TEST(MissingTestsTest, FailedLookupReportsTheLinesOfTheHeading) {
  auto database = makeDatabase({{50}, {50}, {50}});
  NameFile names(*database, {"ONE", "TWO"});
  VirtualConsole vc;
  SpeciesCatalogue catalogue;
  try {
    printMissingTests(vc.console, catalogue, *database, resultsOf("0"),
                      candidatesOf({{0.5f, 1}, {0.3f, 3}}), "ONE");
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), ErrorCode::inputPastEndOfFile);
    EXPECT_EQ(error.lineNumber(), 1920);
  }
}

}  // namespace
}  // namespace korvid
