// The typicality of an isolate, the verdict and the tests to do next, on
// small matrices whose figures are worked out by hand in the comments.
#include "matrix/identification_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "identify/scoring.h"
#include "identify_fixture.h"
#include "matrix/csv.h"
#include "platform/number_field.h"

namespace korvid {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(TypicalityTest, FractionDistanceAndDeviateOfOneSpecies) {
  struct Case {
    std::vector<int> percent;
    std::string results;
    double fraction, distance, deviate;
  } cases[] = {
      // Squares (100x - P)^2 = 100 + 100, spread P(100 - P) = 900 + 900,
      // spread variance P(100 - P)(100 - 2P)^2 = 2 * 900 * 6400.
      {{90, 10}, "+-", 1.0, 0.1, -1600 / std::sqrt(11520000.0)},
      {{90, 10}, "-+", 1.0 / 81, 0.9, (16200 - 1800) / std::sqrt(11520000.0)},
      // One test at 25, "+": squares 5625, spread 1875, variance 1875 * 2500.
      {{25}, "+", 1.0 / 3, 0.75, std::sqrt(3.0)},
      // The results not done count nowhere.
      {{25, 99, 1}, "+00", 1.0 / 3, 0.75, std::sqrt(3.0)},
      // Every test done at 50: every member has d^2 = 0.25 = E.
      {{50, 50}, "+-", 1.0, 0.5, 0.0},
      // At 0 and 100, matched: a member's only outcome.
      {{0, 100, 50}, "-++", 1.0, std::sqrt(2500.0 / 3) / 100, 0.0},
      // A result against a 0: a likelihood of 0, no member lies so far.
      {{0, 50}, "+-", 0.0, std::sqrt(6250.0) / 100, kInfinity},
  };
  for (const Case& c : cases) {
    auto database = makeDatabase({c.percent});
    Typicality typical = typicality(database->percentView(), resultsOf(c.results), 1);
    SCOPED_TRACE(c.results + " against " + std::to_string(c.percent.front()));
    EXPECT_DOUBLE_EQ(typical.modalLikelihoodFraction, c.fraction);
    ASSERT_TRUE(typical.distance && typical.standardDeviate);
    EXPECT_DOUBLE_EQ(*typical.distance, c.distance);
    EXPECT_DOUBLE_EQ(*typical.standardDeviate, c.deviate);
  }
}

TEST(TypicalityTest, NoTestDoneDefinesNoDistance) {
  auto database = makeDatabase({{90, 0}});
  Typicality typical = typicality(database->percentView(), resultsOf("00"), 1);
  EXPECT_EQ(typical.testsDone, 0);
  EXPECT_FALSE(typical.distance);
  EXPECT_FALSE(typical.standardDeviate);
}

TEST(IdentificationVerdictTest, ScoreAgainstTheLevelDeviateAgainstTheMaximum) {
  Typicality none;
  auto withDeviate = [](double deviate) {
    Typicality typical;
    typical.testsDone = 1;
    typical.distance = 0.5;
    typical.standardDeviate = deviate;
    return typical;
  };
  struct Case {
    float score;
    Typicality best;
    VerdictLimits limits;
    Verdict verdict;
  } cases[] = {
      {0.999F, withDeviate(3.0), {}, Verdict::acceptable},
      {1.0F, withDeviate(-2.0), {}, Verdict::acceptable},
      {0.999F, withDeviate(3.01), {}, Verdict::atypical},
      {1.0F, withDeviate(kInfinity), {}, Verdict::atypical},
      {std::nextafter(0.999F, 0.0F), withDeviate(0.0), {}, Verdict::notIdentified},
      {0.5F, withDeviate(10.0), {}, Verdict::notIdentified},
      {1.0F, none, {}, Verdict::notIdentified},
      {0.95F, withDeviate(0.0), {0.9, 3.0}, Verdict::acceptable},
      {0.95F, withDeviate(9.5), {0.9, 10.0}, Verdict::acceptable},
      {1.0F, withDeviate(0.5), {0.999, 0.0}, Verdict::atypical},
  };
  for (const Case& c : cases)
    EXPECT_EQ(identificationVerdict(c.score, c.best, c.limits), c.verdict)
        << c.score << " " << c.best.standardDeviate.value_or(-99) << " " << c.limits.acceptLevel;
  EXPECT_EQ(verdictText(Verdict::acceptable), "acceptable");
  EXPECT_EQ(verdictText(Verdict::atypical), "atypical");
  EXPECT_EQ(verdictText(Verdict::notIdentified), "not identified");
}

TEST(TestsToDoNextTest, TheTestsNotDoneThatSeparateTheTopCandidatesBestFirst) {
  struct Case {
    PercentRows percent;
    std::string results;
    std::vector<std::pair<int, double>> tests;
  } cases[] = {
      // A and B equally likely (0.81 each), C 8100 times less: out of the
      // top. Test 3: q = 0.5, 2 (0.5 * 0.4 + 0.5 * 0.4); test 4: q = 0.4,
      // 2 (0.5 * 0.3 + 0.5 * 0.3).
      {{{90, 90, 90, 10}, {90, 90, 10, 70}, {1, 1, 50, 50}}, "++00", {{3, 0.8}, {4, 0.6}}},
      // C only 81 times less: in the top with weight 0.01 / 1.63. Test 3:
      // q = 0.5, 2 * 0.81 * 0.8 / 1.63; test 4: q = 0.653 / 1.63.
      {{{90, 90, 90, 10}, {90, 90, 10, 70}, {10, 10, 50, 50}},
       "++00",
       {{3, 2 * 0.648 / 1.63}, {4, 2 * (0.81 * 0.6 + 0.01 * (0.5 - 0.653 / 1.63)) / 1.63}}},
      // Five at most, the largest change first, equal changes in test order;
      // test 6, where both species agree, changes nothing.
      {{{90, 90, 90, 90, 90, 50, 90, 100}, {10, 10, 10, 10, 10, 50, 10, 0}},
       "00000000",
       {{8, 1.0}, {1, 0.8}, {2, 0.8}, {3, 0.8}, {4, 0.8}}},
      // B's likelihood is exactly 1/100 of A's (1 * 1 against 10 * 10), so
      // B is in the top with weight 1/101, though 0.01 * 0.01 * 100 falls
      // below 0.1 * 0.1 in double. Test 3: q = 90.1 / 101, the change
      // 2 (100 * 0.8 / 101 + 80 / 101) / 101 = 320 / 10201.
      {{{10, 10, 90}, {1, 1, 10}}, "++0", {{3, 320.0 / 10201}}},
      // A's likelihood 10 * 11: B falls short of 1/100 of it, and A alone
      // is the top.
      {{{10, 11, 90}, {1, 1, 10}}, "++0", {}},
      // A test that separates nothing among the top candidates: none to do.
      {{{90, 90, 40}, {90, 90, 40}, {1, 1, 99}}, "++0", {}},
      // Every test done: none left.
      {{{90, 10}, {10, 90}}, "+-", {}},
  };
  for (const Case& c : cases) {
    auto database = makeDatabase(c.percent);
    const TestResults results = resultsOf(c.results);
    CandidateList candidates;
    SpeciesScores scores;
    scoreSpecies(database->percentView(), results.codes(), candidates, scores);
    std::vector<std::pair<int, double>> tests;
    for (const NextTest& next :
         testsToDoNext(database->percentView(), results, scores.normalised()))
      tests.emplace_back(next.test, next.expectedChange);
    ASSERT_EQ(tests.size(), c.tests.size()) << c.results;
    for (std::size_t k = 0; k < tests.size(); ++k) {
      EXPECT_EQ(tests[k].first, c.tests[k].first) << c.results << " #" << k;
      EXPECT_NEAR(tests[k].second, c.tests[k].second, 1e-11) << c.results << " #" << k;
    }
  }
}

// The columns of identify's rows for one isolate of a group, scored as the
// program scores it.
std::vector<std::vector<std::string>> columnsOf(const PercentRows& percent,
                                                std::string_view results,
                                                const VerdictLimits& limits = {}) {
  auto database = makeDatabase(percent);
  std::vector<std::string> names;
  for (std::size_t t = 1; t <= percent.front().size(); ++t)
    names.push_back("T" + std::to_string(t));
  CandidateList candidates;
  SpeciesScores scores;
  TestResults isolate = resultsOf(results);
  scoreSpecies(database->percentView(), isolate.codes(), candidates, scores);
  auto columns = [&](int rank) {
    StatisticsCells cells;
    fillStatisticsCells(database->percentView(), isolate, candidates, scores.normalised(), rank,
                        limits, names, cells);
    std::vector<std::string> row;
    for (const StatisticsColumn& column : kStatisticsColumns) {
      const std::string& cell = cells.*column.cell;
      // A plain cell is written as it is: it must be what the cell's checks write.
      std::string checked;
      appendCsvCell(checked, cell);
      if (column.plain) {
        EXPECT_EQ(cell, checked) << column.heading;
      }
      row.push_back(cell);
    }
    return row;
  };
  std::vector<std::vector<std::string>> rows;
  for (int rank = 1; rank <= candidates.count; ++rank) rows.push_back(columns(rank));
  if (candidates.count == 0) rows.push_back(columns(0));
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(StatisticsColumnsTest, ATypicalMemberIsAcceptable) {
  // Ten tests at 90 against ten at 10; nine "+" and one "-", the average
  // member: squares 9 * 100 + 8100 = 9000 = spread 10 * 900, deviate 0;
  // d = sqrt(900) / 100; fraction 10 / 90. The other species scores 9^-8.
  PercentRows percent{std::vector<int>(10, 90), std::vector<int>(10, 10)};
  EXPECT_EQ(columnsOf(percent, "+++++++++-"), (Rows{{"0.111", "0.300", "0.00", "acceptable", ""}}));
}

TEST(StatisticsColumnsTest, AnIsolateFarFromEverySpeciesIsAtypicalThoughItsScoreIs1) {
  // "++++" against (99, 99, 1, 1) and (1, 1, 1, 1): score 9801 / 9802, yet
  // squares 1 + 1 + 9801 + 9801 = 19604 against a spread of 4 * 99 and a
  // spread variance of 4 * 99 * 98^2: deviate 19208 / 1950.2 = 9.85;
  // d = sqrt(19604 / 4) / 100; fraction (1 / 99)^2.
  PercentRows percent{{99, 99, 1, 1}, {1, 1, 1, 1}};
  CandidateList candidates;
  scoreSpecies(*makeDatabase(percent), resultsOf("++++"), candidates);
  EXPECT_EQ(formatNumberField(candidates.score(1), 1, 3), "1.000");
  EXPECT_EQ(columnsOf(percent, "++++"), (Rows{{"0.000102", "0.700", "9.85", "atypical", ""}}));
  EXPECT_EQ(columnsOf(percent, "++++", {0.999, 10.0}),
            (Rows{{"0.000102", "0.700", "9.85", "acceptable", ""}}));
}

TEST(StatisticsColumnsTest, AnIsolateBetweenTwoSpeciesIsNotIdentifiedWithTheTestsThatSeparateThem) {
  // Both species fit "++" alike (0.500 each); the runner-up's row has no
  // verdict of its own.
  PercentRows percent{{90, 90, 90, 10}, {90, 90, 10, 70}, {1, 1, 50, 50}};
  EXPECT_EQ(columnsOf(percent, "++00"),
            (Rows{{"1.00", "0.100", "-0.47", "not identified", "T3 0.800; T4 0.600"},
                  {"1.00", "0.100", "-0.47", "", ""}}));
}

TEST(StatisticsColumnsTest, NoTestDoneLeavesTheFiguresEmptyAndIsNotIdentified) {
  // 101 species, 1/101 each, no candidate. Test 2: q = 90.1 / 101, the
  // change 2 (100 * 0.8 / 101 + 80 / 101) / 101 = 320 / 10201. A lone
  // species scores 1.
  PercentRows many(101, std::vector<int>{50, 90});
  many[0] = {50, 10};
  EXPECT_EQ(columnsOf(many, "00"), (Rows{{"", "", "", "not identified", "T2 0.031"}}));
  EXPECT_EQ(columnsOf({{50, 90}}, "00"), (Rows{{"", "", "", "not identified", ""}}));
}

}  // namespace
}  // namespace korvid
