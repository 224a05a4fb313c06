#include "identify/scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "database/group_table.h"
#include "identify_fixture.h"
#include "platform/number_field.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

// L(i) / (L(1) + ... + L(N)) in plain double precision, straight from the
// closed form: products of P for "+" and of 100 - P for "-".
std::vector<double> referenceScores(const ReferenceDatabase& database, const TestResults& results) {
  std::vector<double> likelihood(static_cast<std::size_t>(database.speciesCount()), 1.0);
  for (int s = 1; s <= database.speciesCount(); ++s) {
    for (int t = 1; t <= database.testCount(); ++t) {
      int p = database.percent.at(s, t);
      if (results.at(t) == '+') likelihood[static_cast<std::size_t>(s - 1)] *= p;
      if (results.at(t) == '-') likelihood[static_cast<std::size_t>(s - 1)] *= 100 - p;
    }
  }
  double total = 0.0;
  for (double l : likelihood) total += l;
  for (double& l : likelihood) l /= total;
  return likelihood;
}

std::vector<int> rankedSpecies(const CandidateList& candidates) {
  std::vector<int> species;
  for (int row = 1; row <= candidates.count; ++row) species.push_back(candidates.species(row));
  return species;
}

PercentRows rowsOf(int species, int tests, int percent) {
  return PercentRows(static_cast<std::size_t>(species),
                     std::vector<int>(static_cast<std::size_t>(tests), percent));
}

TEST(ScoringTest, WorkedExampleOfTwoSpecies) {
  auto database = makeDatabase({{90, 10, 50}, {20, 80, 50}});
  CandidateList candidates;
  scoreSpecies(*database, resultsOf("+-0"), candidates);
  ASSERT_EQ(rankedSpecies(candidates), (std::vector<int>{1, 2}));
  EXPECT_NEAR(candidates.score(1), 81.0 / 85.0, 1e-6);
  EXPECT_NEAR(candidates.score(2), 4.0 / 85.0, 1e-6);
  EXPECT_EQ(formatNumberField(candidates.score(1), 1, 3), "0.953");
  EXPECT_EQ(formatNumberField(candidates.score(2), 1, 3), "0.047");
}

TEST(ScoringTest, NoTestDoneGivesEverySpeciesOneShare) {
  // 1/12 keeps all twelve in species order; 1/463 is below the threshold.
  auto small = makeDatabase(rowsOf(12, 12, 50));
  CandidateList candidates;
  scoreSpecies(*small, resultsOf("000000000000"), candidates);
  ASSERT_EQ(candidates.count, 12);
  for (int row = 1; row <= 12; ++row) {
    EXPECT_EQ(candidates.species(row), row);
    EXPECT_EQ(candidates.score(row), static_cast<float>(1.0 / 12.0));
  }

  auto large = makeDatabase(rowsOf(463, 23, 50));
  scoreSpecies(*large, resultsOf(std::string(23, '0')), candidates);
  EXPECT_EQ(candidates.count, 0);
}

TEST(ScoringTest, ThresholdIsTheSinglePrecisionHundredth) {
  // Species 1 has the percentage m in the one test, the 100 - m others have
  // 1. The exponential e^ln(m) is m exactly for m = 91 and m plus one unit in
  // the last place for m = 90, so the total is 100 or 100 + 2^-17 and the
  // others score the float 0.01 or the float just below it.
  struct Case {
    int bestPercent;
    float othersScore;
    int expectedCount;
  } cases[] = {
      {91, 0.01f, 10},
      {90, std::nextafter(0.01f, 0.0f), 1},
  };
  for (const Case& c : cases) {
    PercentRows rows = rowsOf(101 - c.bestPercent, 1, 1);
    rows[0][0] = c.bestPercent;
    auto database = makeDatabase(rows);
    CandidateList candidates;
    scoreSpecies(*database, resultsOf("+"), candidates);
    EXPECT_EQ(candidates.count, c.expectedCount) << c.bestPercent;
    EXPECT_EQ(candidates.species(1), 1);
    // Row 2 holds species 2 either way: as a candidate, or left over.
    ASSERT_EQ(candidates.score(2), c.othersScore) << c.bestPercent;
  }
}

TEST(ScoringTest, EqualScoresKeepTheOrderTheExchangesGive) {
  auto database = makeDatabase({{30}, {30}, {40}});
  CandidateList candidates;
  scoreSpecies(*database, resultsOf("+"), candidates);
  EXPECT_EQ(rankedSpecies(candidates), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(candidates.score(2), candidates.score(3));
}

TEST(ScoringTest, RankingMatchesTheClosedFormAfterTheWindowShift) {
  struct Case {
    const char* what;
    PercentRows rows;
    std::vector<int> expectedOrder;
  } cases[] = {
      // 23 x ln 99 = 105.69 is shifted down seven times; species 3 ends at -28.
      {"23 results matching 99",
       {std::vector<int>(23, 98), std::vector<int>(23, 99), std::vector<int>(23, 1)},
       {2, 1}},
      {"one candidate only", {std::vector<int>(23, 99), std::vector<int>(23, 1)}, {1}},
      // Out-of-range percentages the stepping still brings into the window.
      {"raw scores near 150", {std::vector<int>(23, 620), std::vector<int>(23, 680)}, {2, 1}},
  };
  for (const Case& c : cases) {
    auto database = makeDatabase(c.rows);
    TestResults results = resultsOf(std::string(23, '+'));
    CandidateList candidates;
    scoreSpecies(*database, results, candidates);
    std::vector<double> reference = referenceScores(*database, results);
    ASSERT_EQ(rankedSpecies(candidates), c.expectedOrder) << c.what;
    for (int row = 1; row <= candidates.count; ++row) {
      EXPECT_NEAR(candidates.score(row),
                  reference[static_cast<std::size_t>(candidates.species(row) - 1)], 1e-5)
          << c.what << " row " << row;
    }
  }
}

TEST(ScoringTest, ScoresThatNoShiftBringsIntoTheWindowStillEnd) {
  // 23 x ln 32767 = 239 against 0 lies more than 160 apart, whichever comes
  // first; 23 x ln 1143 = 161.95 against ln 20 = 3.0 lies within 160 but
  // no multiple of 4 puts both inside (77.95 and -81.0).
  std::vector<int> huge(23, 32767), none(23, 1), large(23, 1143), small(23, 1);
  small[0] = 20;
  struct Case {
    const char* what;
    PercentRows rows;
    int best;
  } cases[] = {
      {"largest first", {huge, none}, 1},
      {"lowest first", {none, huge}, 2},
      {"apart by less than 160", {large, small}, 1},
  };
  for (const Case& c : cases) {
    auto database = makeDatabase(c.rows);
    CandidateList candidates;
    scoreSpecies(*database, resultsOf(std::string(23, '+')), candidates);
    ASSERT_EQ(rankedSpecies(candidates), std::vector<int>{c.best}) << c.what;
    // The other species' true share, about e^-160 or less, is nothing.
    EXPECT_EQ(candidates.score(1), 1.0f) << c.what;
  }
}

TEST(ScoringTest, PercentageWithoutLogarithmIsAnIllegalFunctionCall) {
  struct Case {
    const char* what;
    PercentRows rows;
    const char* results;
    int line;
  } cases[] = {
      {"+ against 0, species never a candidate", {{99, 99}, {50, 0}}, "++", 940},
      {"- against 100", {{50, 100}}, "0-", 960},
      {"+ against a negative percentage", {{-3}}, "+", 940},
      {"- against a percentage above 100", {{105}}, "-", 960},
      {"the first failing term in test order", {{100, 0}}, "-+", 960},
  };
  for (const Case& c : cases) {
    auto database = makeDatabase(c.rows);
    CandidateList candidates;
    try {
      scoreSpecies(*database, resultsOf(c.results), candidates);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.code(), ErrorCode::illegalFunctionCall) << c.what;
      EXPECT_EQ(error.lineNumber(), c.line) << c.what;
    }
  }
}

// --- Independent check over many isolates ---------------------------------

// An isolate drawn from a species' profile: a third of the tests not done,
// the others positive with that species' percentage. Plain modulo of the
// generator's output keeps the sequence the same on every platform.
std::string randomIsolate(const ReferenceDatabase& database, std::mt19937& random) {
  int species = static_cast<int>(random() % static_cast<unsigned>(database.speciesCount())) + 1;
  std::string codes;
  for (int t = 1; t <= database.testCount(); ++t) {
    if (random() % 3 == 0) {
      codes += '0';
    } else {
      codes += static_cast<int>(random() % 100) < database.percent.at(species, t) ? '+' : '-';
    }
  }
  return codes;
}

// The program's candidates agree with the closed form: scores within 1e-5,
// the same species in the same order, except where a score lies within 1e-6
// of the threshold or of a neighbour's score.
void checkAgainstClosedForm(const ReferenceDatabase& database, unsigned seed) {
  constexpr double kScoreTolerance = 1e-5;
  constexpr double kTieTolerance = 1e-6;
  std::mt19937 random(seed);
  CandidateList candidates;
  int listsOfTwoOrMore = 0;
  for (int isolate = 0; isolate < 1000; ++isolate) {
    std::string codes = randomIsolate(database, random);
    TestResults results = resultsOf(codes);
    scoreSpecies(database, results, candidates);
    std::vector<double> reference = referenceScores(database, results);
    if (candidates.count >= 2) ++listsOfTwoOrMore;

    std::vector<bool> listed(reference.size(), false);
    for (int row = 1; row <= candidates.count; ++row) {
      const int species = candidates.species(row);
      const double expected = reference[static_cast<std::size_t>(species - 1)];
      listed[static_cast<std::size_t>(species - 1)] = true;
      ASSERT_NEAR(candidates.score(row), expected, kScoreTolerance) << codes << " row " << row;
      ASSERT_GE(expected, 0.01 - kTieTolerance) << codes << " species " << species;
      if (row > 1) {
        const double previous =
            reference[static_cast<std::size_t>(candidates.species(row - 1) - 1)];
        ASSERT_GE(previous, expected - kTieTolerance)
            << codes << " rows " << row - 1 << ", " << row;
      }
    }
    for (std::size_t s = 0; s < reference.size(); ++s) {
      if (reference[s] >= 0.01 + kTieTolerance) {
        ASSERT_TRUE(listed[s]) << codes << " species " << s + 1;
      }
    }
  }
  // The check means little unless many lists have something to order.
  EXPECT_GT(listsOfTwoOrMore, 100);
}

TEST(ScoringClosedFormTest, BundledStreptomycesData) {
  const std::filesystem::path data = std::filesystem::path(KORVID_SOURCE_DIR) / "data";
  const GroupRow& streptomyces = selectGroupRow(1);
  ASSERT_TRUE(std::filesystem::exists(data / streptomyces.matrixFile))
      << "the bundled matrix file is missing from " << data;
  VirtualConsole vc;
  auto database = std::make_unique<ReferenceDatabase>();
  loadReferenceDatabase(vc.console, DataDirectory(data), streptomyces, *database);
  checkAgainstClosedForm(*database, 1);
}

TEST(ScoringClosedFormTest, SeededRandomMatrix) {
  // Every row different, unlike the bundled data, whose rows repeat.
  std::mt19937 random(463);
  PercentRows rows = rowsOf(463, 23, 0);
  for (auto& row : rows) {
    for (int& value : row) value = static_cast<int>(random() % 99) + 1;
  }
  checkAgainstClosedForm(*makeDatabase(rows), 2);
}

}  // namespace
}  // namespace korvid
