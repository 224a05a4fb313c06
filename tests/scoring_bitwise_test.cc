// The scoring agrees bit for bit with the plain evaluation of its steps: one
// species and one test at a time, std::log per term, every stored value
// rounded to single precision. Whatever the scoring does to be fast (columns
// of terms kept per matrix, species summed by packed instructions, the
// window's steps counted on the largest score, exponentials eight at a time,
// float operations in place of rounded double ones), not one bit
// of a row or the count may differ, in any machine-code variant of the packed
// loops that the processor runs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console_fixture.h"
#include "database/group_table.h"
#include "database/percent_view.h"
#include "identify/packed_variants.h"
#include "identify/scoring.h"
#include "identify_fixture.h"
#include "packed_variant_fixture.h"
#include "platform/run_time_error.h"
#include "support/realistic_matrix.h"
#include "support/window_scan.h"

namespace korvid {
namespace {

float stored(double value) { return static_cast<float>(value); }

PercentTable percentTableOf(const PercentRows& rows) {
  PercentTable table(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()));
  for (std::size_t s = 0; s < rows.size(); ++s) {
    for (std::size_t t = 0; t < rows[s].size(); ++t)
      table.set(static_cast<int>(s + 1), static_cast<int>(t + 1), static_cast<int16_t>(rows[s][t]));
  }
  return table;
}

// The steps as written, the window's scan with the program's end for scores
// that cannot all come inside.
CandidateList plainScoring(const PercentView& matrix, std::string_view results) {
  const int n = matrix.speciesCount;
  CandidateList list;
  list.holdRows(n);
  for (int i = 1; i <= n; ++i) {
    float score = 0.0f;
    for (int j = 1; j <= matrix.testCount; ++j) {
      const int p = matrix.at(i, j);
      const char result = results[static_cast<std::size_t>(j - 1)];
      if (result == '-') {
        if (100 - p <= 0) throw RunTimeError(ErrorCode::illegalFunctionCall, 960);
        score = stored(std::log(static_cast<double>(100 - p)) + score);
      } else if (result == '+') {
        if (p <= 0) throw RunTimeError(ErrorCode::illegalFunctionCall, 940);
        score = stored(std::log(static_cast<double>(p)) + score);
      }
    }
    list.setRow(i, score, static_cast<float>(i));
  }
  std::vector<float> window(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) window[static_cast<std::size_t>(i - 1)] = list.score(i);
  scanAsWritten(window);
  for (int i = 1; i <= n; ++i)
    list.setRow(i, window[static_cast<std::size_t>(i - 1)], list.speciesValue(i));
  float total = 0.0f;
  for (int i = 1; i <= n; ++i) {
    list.setRow(i, stored(std::exp(static_cast<double>(list.score(i)))), list.speciesValue(i));
    total = stored(static_cast<double>(list.score(i)) + total);
  }
  for (int i = 1; i <= n; ++i)
    list.setRow(i, stored(static_cast<double>(list.score(i)) / total), list.speciesValue(i));
  list.count = 0;
  for (int i = 1; i <= n; ++i) {
    if (list.score(i) >= 0.01f) {
      ++list.count;
      list.setRow(list.count, list.score(i), list.speciesValue(i));
    }
  }
  for (int j = 1; j < list.count; ++j) {
    for (int i = j + 1; i <= list.count; ++i) {
      if (list.score(j) < list.score(i)) {
        const float score = list.score(j);
        const float species = list.speciesValue(j);
        list.setRow(j, list.score(i), list.speciesValue(i));
        list.setRow(i, score, species);
      }
    }
  }
  return list;
}

struct Outcome {
  CandidateList list;
  std::optional<RunTimeError> error;
};

template <typename Scoring>
Outcome outcomeOf(Scoring scoring) {
  Outcome outcome;
  try {
    outcome.list = scoring();
  } catch (const RunTimeError& error) {
    outcome.error = error;
  }
  return outcome;
}

// Every row 1..N, the count, and the error if any, bit for bit: the
// scoring of `scored` against the plain steps on `expected`, which shows
// the same values.
void expectSameOutcome(PackedVariant variant, const PercentView& expected,
                       const PercentView& scored, const std::string& codes) {
  const Outcome plain = outcomeOf([&] { return plainScoring(expected, codes); });
  const Outcome fast = outcomeOf([&] {
    CandidateList list;
    scoreSpeciesWith(variant, scored, codes, list);
    return list;
  });
  ASSERT_EQ(fast.error.has_value(), plain.error.has_value()) << codes;
  if (plain.error) {
    ASSERT_EQ(fast.error->code(), plain.error->code()) << codes;
    ASSERT_EQ(fast.error->lineNumber(), plain.error->lineNumber()) << codes;
    return;
  }
  ASSERT_EQ(fast.list.count, plain.list.count) << codes;
  for (int row = 1; row <= expected.speciesCount; ++row) {
    ASSERT_EQ(std::bit_cast<uint32_t>(fast.list.score(row)),
              std::bit_cast<uint32_t>(plain.list.score(row)))
        << codes << " row " << row << ": " << fast.list.score(row) << " against "
        << plain.list.score(row);
    ASSERT_EQ(std::bit_cast<uint32_t>(fast.list.speciesValue(row)),
              std::bit_cast<uint32_t>(plain.list.speciesValue(row)))
        << codes << " row " << row;
  }
}

// Mostly a species' profile, a third of the tests not done; now and then
// codes drawn blindly. Plain modulo keeps the sequence alike everywhere.
std::string randomIsolate(const PercentView& matrix, std::mt19937& random) {
  const bool blind = random() % 8 == 0;
  const int species = static_cast<int>(random() % static_cast<unsigned>(matrix.speciesCount)) + 1;
  std::string codes;
  for (int t = 1; t <= matrix.testCount; ++t) {
    if (blind) {
      codes += "+-0"[random() % 3];
    } else if (random() % 3 == 0) {
      codes += '0';
    } else {
      codes += static_cast<int>(random() % 100) < matrix.at(species, t) ? '+' : '-';
    }
  }
  return codes;
}

void checkIsolates(PackedVariant variant, const PercentView& matrix, unsigned seed, int isolates) {
  std::mt19937 random(seed);
  for (int isolate = 0; isolate < isolates; ++isolate) {
    expectSameOutcome(variant, matrix, matrix, randomIsolate(matrix, random));
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Rows drawn from a small pool, so that runs of repeated rows of every length
// occur, with some species counts that are no multiple of the eight summed
// side by side.
PercentRows pooledRows(int species, int tests, int poolSize, int lowest, int highest,
                       std::mt19937& random) {
  PercentRows pool(static_cast<std::size_t>(poolSize),
                   std::vector<int>(static_cast<std::size_t>(tests)));
  for (auto& row : pool) {
    for (int& value : row)
      value = lowest + static_cast<int>(random() % static_cast<unsigned>(highest - lowest + 1));
  }
  PercentRows rows;
  for (int s = 0; s < species; ++s) {
    const bool repeat = !rows.empty() && random() % 4 != 0;
    rows.push_back(repeat ? rows.back() : pool[random() % pool.size()]);
  }
  return rows;
}

class ScoringBitwiseTest : public OnEveryPackedVariant {};

TEST_P(ScoringBitwiseTest, BundledDataOfEveryGroup) {
  const std::filesystem::path data = std::filesystem::path(KORVID_SOURCE_DIR) / "data";
  for (OrganismGroup group = 1; group <= kGroupCount; ++group) {
    SCOPED_TRACE("group " + std::to_string(group));
    const GroupRow& row = selectGroupRow(group);
    ASSERT_TRUE(std::filesystem::exists(data / row.matrixFile))
        << "the bundled matrix file is missing from " << data;
    VirtualConsole vc;
    auto database = std::make_unique<ReferenceDatabase>();
    loadReferenceDatabase(vc.console, DataDirectory(data), row, *database);
    checkIsolates(GetParam(), database->percentView(), static_cast<unsigned>(group), 2000);
  }
}

TEST_P(ScoringBitwiseTest, LaboratoryMatrixWithoutRepeatedRows) {
  auto database = std::make_unique<ReferenceDatabase>();
  fillRealisticMatrix(*database);
  checkIsolates(GetParam(), database->percentView(), kRealisticMatrixSeed, 4000);
}

TEST_P(ScoringBitwiseTest, RandomMatricesWithRepeatedRows) {
  struct Case {
    const char* what;
    int species, tests, pool, lowest, highest;
  } cases[] = {
      {"the largest group's size, every row its own", 463, 23, 463, 1, 99},
      {"the largest group's size, few distinct rows", 463, 23, 6, 1, 99},
      {"species count no multiple of eight", 45, 17, 5, 1, 99},
      {"fewer species than are summed side by side", 5, 12, 3, 1, 99},
      {"one species, one test", 1, 1, 1, 1, 99},
      {"percentages outside 0..100 that have logarithms", 200, 23, 20, -40, 140},
      {"0 and 100 among them: errors from the first failing species and test", 120, 23, 30, 0, 100},
  };
  std::mt19937 random(2026);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto database =
        makeDatabase(pooledRows(c.species, c.tests, c.pool, c.lowest, c.highest, random));
    checkIsolates(GetParam(), database->percentView(), static_cast<unsigned>(c.species), 400);
    if (HasFatalFailure()) return;
  }
}

// A laboratory's own matrix may be larger than any group the program holds,
// up to the tool's limits.
TEST_P(ScoringBitwiseTest, MatricesLargerThanAnyGroup) {
  struct Case {
    const char* what;
    int species, tests, pool, isolates;
    bool onlyExtremes;  // every value 1 or 99
  } cases[] = {
      {"more species than the largest group, as many tests", 1000, 23, 1000, 60, false},
      {"more tests than any group, as many species", 463, 100, 463, 60, false},
      {"2,000 by 100, every row its own", 2000, 100, 2000, 30, false},
      {"2,000 by 100 of 1 and 99: scores further apart than 160", 2000, 100, 2000, 30, true},
      {"at the largest size a file may give, few distinct rows", kLargestMatrixSpecies,
       kLargestMatrixTests, 40, 6, false},
      {"the largest size, of 1 and 99", kLargestMatrixSpecies, kLargestMatrixTests, 40, 6, true},
      {"species count no multiple of eight, many tests", 2001, 117, 300, 10, false},
  };
  std::mt19937 random(2027);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PercentRows rows = pooledRows(c.species, c.tests, c.pool, 1, 99, random);
    if (c.onlyExtremes) {
      for (auto& row : rows) {
        for (int& value : row) value = value < 50 ? 1 : 99;
      }
    }
    const PercentTable table = percentTableOf(rows);
    checkIsolates(GetParam(), table.view(), static_cast<unsigned>(c.species), c.isolates);
    if (HasFatalFailure()) return;
  }
}

// A view that shows one species' row in place of the matrix's scores as the
// matrix holding that row would, errors included, and leaves what is kept
// for the matrix itself as it was.
TEST_P(ScoringBitwiseTest, ReplacedRowScoresAsTheMatrixHoldingIt) {
  struct Case {
    const char* what;
    int species, tests, replaced, lowest, highest;
  } cases[] = {
      {"the first species", 45, 17, 1, 1, 99},
      {"a species in the last, partial lane group", 45, 17, 43, 1, 99},
      {"the last species of a large matrix", 2000, 100, 2000, 1, 99},
      {"0 and 100 in the matrix and the new row", 120, 23, 60, 0, 100},
  };
  std::mt19937 random(2028);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PercentRows rows = pooledRows(c.species, c.tests, c.species, c.lowest, c.highest, random);
    const PercentTable table = percentTableOf(rows);
    PercentRows changed = rows;
    for (int& value : changed[static_cast<std::size_t>(c.replaced - 1)])
      value =
          c.lowest + static_cast<int>(random() % static_cast<unsigned>(c.highest - c.lowest + 1));
    const PercentTable holding = percentTableOf(changed);
    const std::vector<int16_t> newRow(holding.row(c.replaced), holding.row(c.replaced) + c.tests);
    const PercentView replaced = table.view().withRow(c.replaced, newRow.data());
    std::mt19937 isolates(static_cast<unsigned>(c.replaced));
    for (int isolate = 0; isolate < 100; ++isolate) {
      const std::string codes = randomIsolate(holding.view(), isolates);
      expectSameOutcome(GetParam(), holding.view(), replaced, codes);
      expectSameOutcome(GetParam(), table.view(), table.view(), codes);
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, ScoringBitwiseTest, testing::ValuesIn(kEveryPackedVariant),
                         packedVariantTestName);

// The program itself runs the widest variant the processor has.
TEST(PackedVariantTest, TheWidestThatRunsIsChosen) {
  EXPECT_TRUE(processorRuns(PackedVariant::baseline));
  const PackedVariant chosen = widestPackedVariant();
  EXPECT_TRUE(processorRuns(chosen)) << packedVariantName(chosen);
  for (PackedVariant variant : kEveryPackedVariant) {
    if (variant == chosen) break;
    EXPECT_FALSE(processorRuns(variant)) << packedVariantName(variant) << " runs, but "
                                         << packedVariantName(chosen) << " was chosen";
  }
}

}  // namespace
}  // namespace korvid
