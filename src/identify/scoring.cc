#include "identify/scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "console/fatal_error.h"

namespace korvid {
namespace {

constexpr int kPositiveLogLine = 940;
constexpr int kNegativeLogLine = 960;

// The scores are shifted into -80..80 before they are exponentiated, so that
// e^score and the total of all of them stay within single precision.
constexpr float kWindowBound = 80.0f;
constexpr float kWindowStep = 4.0f;
constexpr float kCandidateThreshold = 0.01f;

using ScoreColumn = std::array<float, kSpeciesCapacity>;

// Every score is held in single precision; logarithms, exponentials and each
// single step are evaluated in double and rounded once when stored.
float stored(double value) { return static_cast<float>(value); }

double naturalLog(int argument, int line) {
  if (argument <= 0) throw RunTimeError(ErrorCode::illegalFunctionCall, line);
  return std::log(static_cast<double>(argument));
}

float logLikelihood(const ReferenceDatabase& database, const TestResults& results, int species) {
  float score = 0.0f;
  for (int test = 1; test <= database.testCount(); ++test) {
    int percent = database.percent.at(species, test);
    switch (results.at(test)) {
      case '-': score = stored(naturalLog(100 - percent, kNegativeLogLine) + score); break;
      case '+': score = stored(naturalLog(percent, kPositiveLogLine) + score); break;
      default: break;  // a test not done adds no term
    }
  }
  return score;
}

// --- Raw scores by species runs ---------------------------------------------
// logLikelihood above is the plain evaluation. The path below gives the very
// same floats faster: the terms come from tables of the same doubles, several
// species are summed side by side, and a species whose percentages in the
// tests done repeat those of the species before it, as most species of the
// largest group do, is not summed again: equal rows give equal scores at
// every step, so the steps up to the normalisation are done once per run of
// such species.

// The term of a percentage 0..100 by result, the double std::log gives: ln P
// for "+", ln (100 - P) for "-"; minus infinity where there is no logarithm.
struct TermTables {
  std::array<double, 101> positive;
  std::array<double, 101> negative;
};

const TermTables& termTables() {
  static const TermTables tables = [] {
    constexpr double kNoLogarithm = -std::numeric_limits<double>::infinity();
    TermTables made;
    for (int percent = 0; percent <= 100; ++percent) {
      const auto at = static_cast<std::size_t>(percent);
      made.positive[at] = percent > 0 ? std::log(static_cast<double>(percent)) : kNoLogarithm;
      made.negative[at] = percent < 100 ? std::log(static_cast<double>(100 - percent)) : kNoLogarithm;
    }
    return made;
  }();
  return tables;
}

// A row of percentages read as 64-bit words of four columns each; columns
// 1..24 cover every test a group can have, within the matrix's capacity.
constexpr int kColumnsPerWord = 4;
constexpr int kRowWords = (kTestCapacity + kColumnsPerWord - 1) / kColumnsPerWord;
static_assert(kRowWords * kColumnsPerWord <= kTestColumnCapacity);

struct DoneTest {
  int test;
  const double* terms;  // indexed by the percentage
};

// The tests with a result "+" or "-", in test order, and the mask of their
// columns in a row's words.
struct DoneTests {
  std::array<DoneTest, kTestCapacity> tests{};
  int count = 0;
  std::array<uint64_t, kRowWords> columnMask{};
  int rowWords = 0;
};

DoneTests doneTests(const ReferenceDatabase& database, const TestResults& results) {
  const TermTables& tables = termTables();
  DoneTests done;
  std::array<int16_t, kRowWords * kColumnsPerWord> columns{};
  for (int test = 1; test <= database.testCount(); ++test) {
    const char code = results.at(test);
    if (code != '+' && code != '-') continue;
    done.tests[static_cast<std::size_t>(done.count++)] = {test, code == '+' ? tables.positive.data()
                                                                           : tables.negative.data()};
    columns[static_cast<std::size_t>(test - 1)] = -1;
  }
  std::memcpy(done.columnMask.data(), columns.data(), sizeof done.columnMask);
  done.rowWords = (database.testCount() + kColumnsPerWord - 1) / kColumnsPerWord;
  return done;
}

bool sameInTestsDone(const ReferenceDatabase& database, const DoneTests& done, int species, int other) {
  const int16_t* row = database.percent.row(species);
  const int16_t* otherRow = database.percent.row(other);
  uint64_t difference = 0;
  for (int word = 0; word < done.rowWords; ++word) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, row + word * kColumnsPerWord, sizeof a);
    std::memcpy(&b, otherRow + word * kColumnsPerWord, sizeof b);
    difference |= (a ^ b) & done.columnMask[static_cast<std::size_t>(word)];
  }
  return difference == 0;
}

// Consecutive species with the same percentages in the tests done, and the
// score they share.
struct SpeciesRuns {
  std::array<int16_t, kSpeciesCapacity> first;
  std::array<int16_t, kSpeciesCapacity> length;
  ScoreColumn score;
  int count = 0;
};

// Summed side by side, so that the roundings of one species overlap those of
// the others.
constexpr int kSpeciesSideBySide = 8;

// The raw scores of the runs first..first+B-1 from the term tables. False
// when a percentage lies outside 0..100 or a term has no logarithm: the plain
// evaluation then decides, and raises the error where it belongs.
template <int B>
bool tabledScores(const ReferenceDatabase& database, const DoneTests& done, SpeciesRuns& runs, int first) {
  std::array<const int16_t*, B> rows;
  for (int b = 0; b < B; ++b) {
    rows[static_cast<std::size_t>(b)] = database.percent.row(runs.first[static_cast<std::size_t>(first + b)]);
  }
  std::array<float, B> sums{};
  for (int k = 0; k < done.count; ++k) {
    const DoneTest& test = done.tests[static_cast<std::size_t>(k)];
    for (int b = 0; b < B; ++b) {
      const auto percent = static_cast<unsigned>(rows[static_cast<std::size_t>(b)][test.test - 1]);
      if (percent > 100) return false;
      auto& sum = sums[static_cast<std::size_t>(b)];
      sum = stored(test.terms[percent] + sum);
    }
  }
  for (int b = 0; b < B; ++b) {
    if (std::isinf(sums[static_cast<std::size_t>(b)])) return false;
    runs.score[static_cast<std::size_t>(first + b)] = sums[static_cast<std::size_t>(b)];
  }
  return true;
}

template <int B>
void scoreRuns(const ReferenceDatabase& database, const TestResults& results, const DoneTests& done,
               SpeciesRuns& runs, int first) {
  if (tabledScores<B>(database, done, runs, first)) return;
  for (int run = first; run < first + B; ++run) {
    runs.score[static_cast<std::size_t>(run)] =
        logLikelihood(database, results, runs.first[static_cast<std::size_t>(run)]);
  }
}

// Step 1 for every species, held as runs. The first species with a term that
// has no logarithm always begins a run (the species before it would have the
// same term), and runs are scored in species order, so the error is raised
// for the same species and test as species by species.
void rawScores(const ReferenceDatabase& database, const TestResults& results, SpeciesRuns& runs) {
  const DoneTests done = doneTests(database, results);
  runs.count = 0;
  for (int species = 1; species <= database.speciesCount(); ++species) {
    if (species > 1 && sameInTestsDone(database, done, species, species - 1)) {
      ++runs.length[static_cast<std::size_t>(runs.count - 1)];
    } else {
      runs.first[static_cast<std::size_t>(runs.count)] = static_cast<int16_t>(species);
      runs.length[static_cast<std::size_t>(runs.count)] = 1;
      ++runs.count;
    }
  }
  int run = 0;
  for (; run + kSpeciesSideBySide <= runs.count; run += kSpeciesSideBySide) {
    scoreRuns<kSpeciesSideBySide>(database, results, done, runs, run);
  }
  for (; run < runs.count; ++run) scoreRuns<1>(database, results, done, runs, run);
}

bool outsideWindow(float score) { return score > kWindowBound || score < -kWindowBound; }

// Separate steps, each rounded, never one shift by a multiple of the step.
void shiftAll(std::span<float> scores, float step) {
  for (float& score : scores) score = stored(static_cast<double>(score) + step);
}

// The fallback for scores that no common shift brings inside together (more
// than 160 apart, or nearly so with the steps of 4 falling wrong): down by
// steps until the largest lies within the window. The lowest then stay below
// it; their exponentials, negligible beside the largest, vanish in the
// normalisation, which is their true share in single precision.
void lowerLargestIntoWindow(std::span<float> scores) {
  // Rounding is monotonic, so a common step keeps this score the largest.
  const float& largest = *std::ranges::max_element(scores);
  while (largest > kWindowBound) shiftAll(scores, -kWindowStep);
}

// Scans the scores in species order and, at the first one outside the window,
// shifts all of them by one step towards it and scans again, until a scan
// finds every score inside. Scores that cannot all be brought inside at once
// (possible only with percentages outside 0..100) make the steps go round in
// a cycle of states, which is detected by comparing with a checkpoint that is
// moved forward at doubling intervals; the fallback then takes over from the
// raw scores. Wherever the stepping ends, its result stands.
void shiftIntoWindow(std::span<float> scores) {
  auto firstOutside = std::ranges::find_if(scores, outsideWindow);
  if (firstOutside == scores.end()) return;

  ScoreColumn rawStore;
  ScoreColumn checkpointStore;
  std::span<float> raw(rawStore.data(), scores.size());
  std::span<float> checkpoint(checkpointStore.data(), scores.size());
  std::ranges::copy(scores, raw.begin());
  std::ranges::copy(scores, checkpoint.begin());
  std::size_t stepsSinceCheckpoint = 0;
  std::size_t checkpointInterval = 1;
  do {
    shiftAll(scores, *firstOutside > kWindowBound ? -kWindowStep : kWindowStep);
    if (std::ranges::equal(scores, checkpoint)) {
      std::ranges::copy(raw, scores.begin());
      lowerLargestIntoWindow(scores);
      return;
    }
    if (++stepsSinceCheckpoint == checkpointInterval) {
      std::ranges::copy(scores, checkpoint.begin());
      stepsSinceCheckpoint = 0;
      checkpointInterval *= 2;
    }
    firstOutside = std::ranges::find_if(scores, outsideWindow);
  } while (firstOutside != scores.end());
}

// Steps 3 and 4 over the runs: the total still adds every species'
// exponential, one by one in species order. Float addition gives the same
// sum as the addition in double rounded to single precision, double having
// more than twice the precision plus two bits, so the total's chain of
// additions stays in single precision.
void normalise(SpeciesRuns& runs) {
  std::span<float> scores(runs.score.data(), static_cast<std::size_t>(runs.count));
  float total = 0.0f;
  for (std::size_t run = 0; run < scores.size(); ++run) {
    const float power = stored(std::exp(static_cast<double>(scores[run])));
    scores[run] = power;
    for (int species = 0; species < runs.length[run]; ++species) total = power + total;
  }
  for (float& score : scores) score = stored(static_cast<double>(score) / total);
}

// Exchange sort, best first. The comparison is strict: equal scores are never
// exchanged with each other, though exchanges with others may reorder them.
void rankCandidates(CandidateList& candidates) {
  for (int j = 1; j < candidates.count; ++j) {
    for (int i = j + 1; i <= candidates.count; ++i) {
      if (candidates.score(j) < candidates.score(i)) {
        float score = candidates.score(j);
        float species = candidates.speciesValue(j);
        candidates.setRow(j, candidates.score(i), candidates.speciesValue(i));
        candidates.setRow(i, score, species);
      }
    }
  }
}

}  // namespace

void scoreSpecies(const ReferenceDatabase& database, const TestResults& results,
                  CandidateList& candidates) {
  SpeciesRuns runs;
  rawScores(database, results, runs);
  shiftIntoWindow(std::span<float>(runs.score.data(), static_cast<std::size_t>(runs.count)));
  normalise(runs);

  // Rows 1..N take the normalised scores; the candidates are then moved up
  // in species order. The move never overwrites a row before it has been
  // read (the count never exceeds the row), so it can take the rows' values
  // from the runs.
  for (std::size_t run = 0; run < static_cast<std::size_t>(runs.count); ++run) {
    const int end = runs.first[run] + runs.length[run];
    for (int species = runs.first[run]; species < end; ++species) {
      candidates.setRow(species, runs.score[run], static_cast<float>(species));
    }
  }
  candidates.count = 0;
  for (std::size_t run = 0; run < static_cast<std::size_t>(runs.count); ++run) {
    if (!(runs.score[run] >= kCandidateThreshold)) continue;
    const int end = runs.first[run] + runs.length[run];
    for (int species = runs.first[run]; species < end; ++species) {
      ++candidates.count;
      candidates.setRow(candidates.count, runs.score[run], static_cast<float>(species));
    }
  }
  rankCandidates(candidates);
}

}  // namespace korvid
