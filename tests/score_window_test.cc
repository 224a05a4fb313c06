// The packed window kernel of every machine-code variant gives, bit for bit,
// what the window's scan as written gives for the same raw scores: for any
// number of steps, scores whose steps round at binade edges, spreads either
// side of 160 where the scan's order decides up or down, and the largest raw
// scores that the largest matrix allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "database/percent_view.h"
#include "identify/packed_kernels.h"
#include "identify/packed_variants.h"
#include "identify/score_window.h"
#include "packed_variant_fixture.h"
#include "support/window_scan.h"

namespace korvid {
namespace {

// The largest raw score a matrix can give: every test a term of ln 32,868
// (a "-" against the lowest 16-bit percentage).
const float kLargestRawScore = static_cast<float>(kLargestMatrixTests * std::log(32868.0));

float nextUp(float value, int units) {
  for (int unit = 0; unit < units; ++unit)
    value = std::nextafter(value, std::numeric_limits<float>::infinity());
  for (int unit = 0; unit > units; --unit) value = std::nextafter(value, 0.0f);
  return value;
}

// The kernel on a padded column (the padding at 0, as the scoring leaves it)
// against the scan on the scores alone.
void expectAsTheScan(PackedVariant variant, const std::vector<float>& raw) {
  const int groups = paddedSpecies(static_cast<int>(raw.size())) / kLanes;
  PackedColumn<float> padded(static_cast<std::size_t>(groups * kLanes), 0.0f);
  std::copy(raw.begin(), raw.end(), padded.begin());
  kernelsFor(variant).shiftRawScoresIntoWindow(groups, padded.data());
  std::vector<float> scanned = raw;
  scanAsWritten(scanned);
  for (std::size_t s = 0; s < raw.size(); ++s) {
    ASSERT_EQ(std::bit_cast<uint32_t>(padded[s]), std::bit_cast<uint32_t>(scanned[s]))
        << "species " << s + 1 << " of " << raw.size() << ", raw score " << raw[s] << " ("
        << std::hexfloat << raw[s] << std::defaultfloat << "): " << padded[s] << " against "
        << scanned[s] << " from the scan; largest raw score "
        << *std::max_element(raw.begin(), raw.end()) << ", lowest "
        << *std::min_element(raw.begin(), raw.end());
  }
}

// A float from lowest to highest with every bit of its significand drawn.
float drawn(std::mt19937& random, float lowest, float highest) {
  const double unit = static_cast<double>(random()) / 4294967296.0;
  return std::clamp(static_cast<float>(lowest + (highest - lowest) * unit), lowest, highest);
}

// The raw score of an isolate as the additions make it: a sum of logarithms
// of whole numbers, rounded at every term.
float sumOfLogarithms(std::mt19937& random, int tests) {
  float score = 0.0f;
  for (int test = 0; test < tests; ++test)
    score = static_cast<float>(std::log(static_cast<double>(random() % 100 + 1)) + score);
  return score;
}

class ScoreWindowTest : public OnEveryPackedVariant {};

TEST_P(ScoreWindowTest, SeededRandomRawScoresOverWideRanges) {
  struct Case {
    const char* what;
    float lowest, highest;
  } cases[] = {
      {"a group's range, none or few steps", 0.0f, 106.0f},
      {"apart by less than 160", 0.0f, 150.0f},
      {"about 20 steps", 0.0f, 165.0f},
      {"100 tests", 0.0f, 460.0f},
      {"100 tests, the lowest far above 0", 200.0f, 460.0f},
      {"every score needing steps", 81.0f, 460.0f},
      {"up to the largest raw score", 0.0f, kLargestRawScore},
      {"near the largest raw score", kLargestRawScore - 150.0f, kLargestRawScore},
  };
  const int speciesCounts[] = {1, 2, 7, 8, 9, 463, 2001};
  std::mt19937 random(2031);
  for (const Case& c : cases) {
    for (int species : speciesCounts) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(species) + " species");
      for (int draw = 0; draw < 20; ++draw) {
        std::vector<float> raw(static_cast<std::size_t>(species));
        for (float& score : raw) score = drawn(random, c.lowest, c.highest);
        expectAsTheScan(GetParam(), raw);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_P(ScoreWindowTest, SumsOfLogarithmsForEveryNumberOfTests) {
  std::mt19937 random(2032);
  for (int tests : {1, 17, 23, 40, 60, 100, kLargestMatrixTests}) {
    SCOPED_TRACE(std::to_string(tests) + " tests");
    for (int draw = 0; draw < 20; ++draw) {
      std::vector<float> raw(463);
      for (float& score : raw) score = sumOfLogarithms(random, tests);
      expectAsTheScan(GetParam(), raw);
      if (HasFatalFailure()) return;
    }
  }
}

// Scores a few units from the edges where a step may round: powers of two,
// 2 above a multiple of 4 (the last exact step down), the window's bound
// after each number of steps, and tiny scores. Each set beside a largest
// score that takes from none to hundreds of steps.
TEST_P(ScoreWindowTest, ScoresAtTheEdgesOfBinades) {
  std::vector<float> edges = {
      0.0f,  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), 1e-30f,
      1e-7f, static_cast<float>(std::log(2.0))};
  for (int power = -3; power <= 10; ++power) {
    for (float centre : {std::ldexp(1.0f, power), std::ldexp(1.0f, power) * 1.5f})
      for (int units = -3; units <= 3; ++units) edges.push_back(nextUp(centre, units));
  }
  for (int multiple = 0; multiple <= 400; ++multiple) {
    for (float centre : {4.0f * multiple, 4.0f * multiple + 2.0f, 80.0f + 4.0f * multiple}) {
      for (int units = -2; units <= 2; ++units) {
        if (centre > 0.0f || units > 0) edges.push_back(nextUp(centre, units));
      }
    }
  }
  // 200 is where 30 steps end and 31 begin.
  const float largestScores[] = {
      80.0f,   nextUp(80.0f, 1), 84.0f,           nextUp(84.0f, 1),  nextUp(84.0f, -1),
      105.92f, 161.0f,           200.0f,          nextUp(200.0f, 1), 239.0f,
      460.0f,  1027.3f,          kLargestRawScore};
  std::mt19937 random(2033);
  for (float largest : largestScores) {
    SCOPED_TRACE("largest raw score " + std::to_string(largest));
    std::vector<float> raw = {largest};
    for (float edge : edges) {
      if (edge <= largest) raw.push_back(edge);
    }
    expectAsTheScan(GetParam(), raw);
    if (HasFatalFailure()) return;
    // Only the scores that a common shift can bring inside with the largest.
    std::vector<float> near = {largest};
    for (float edge : edges) {
      if (edge <= largest && largest - edge <= 155.0f) near.push_back(edge);
    }
    std::shuffle(near.begin(), near.end(), random);
    expectAsTheScan(GetParam(), near);
    if (HasFatalFailure()) return;
  }
}

// A largest and a lowest score about 160 apart: below 156 the steps on the
// largest bring both inside, above 161 nothing does, and in between the
// scan's order decides; whichever of them comes first, with scores between.
TEST_P(ScoreWindowTest, SpreadsEitherSideOf160) {
  const float largestScores[] = {nextUp(80.0f, 1),  81.5f,  83.99f, 84.0f,
                                 nextUp(84.0f, 1),  100.3f, 163.9f, 200.0f,
                                 nextUp(200.0f, 1), 239.0f, 300.7f, 461.25f};
  std::mt19937 random(2034);
  for (float largest : largestScores) {
    for (int eighths = 150 * 8; eighths <= 165 * 8; ++eighths) {
      const float lowest = largest - static_cast<float>(eighths) / 8.0f;
      if (lowest < 0.0f) continue;
      for (int units = -1; units <= 1; ++units) {
        const float nearLowest = lowest > 0.0f || units > 0 ? nextUp(lowest, units) : lowest;
        SCOPED_TRACE("largest " + std::to_string(largest) + ", lowest " +
                     std::to_string(nearLowest));
        std::vector<float> between(6);
        for (float& score : between) score = drawn(random, nearLowest, largest);
        std::vector<float> largestFirst = {largest};
        largestFirst.insert(largestFirst.end(), between.begin(), between.end());
        largestFirst.push_back(nearLowest);
        expectAsTheScan(GetParam(), largestFirst);
        std::vector<float> lowestFirst(largestFirst.rbegin(), largestFirst.rend());
        expectAsTheScan(GetParam(), lowestFirst);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_P(ScoreWindowTest, EqualScores) {
  for (float score : {0.0f, 80.0f, nextUp(80.0f, 1), 84.0f, 460.0f, kLargestRawScore}) {
    for (int species : {1, 8, 13}) {
      SCOPED_TRACE(std::to_string(species) + " species at " + std::to_string(score));
      expectAsTheScan(GetParam(), std::vector<float>(static_cast<std::size_t>(species), score));
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, ScoreWindowTest, testing::ValuesIn(kEveryPackedVariant),
                         packedVariantTestName);

}  // namespace
}  // namespace korvid
