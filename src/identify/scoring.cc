#include "identify/scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <span>
#include <string_view>
#include <vector>

#include "console/fatal_error.h"
#include "console/program_lines.h"
#include "database/kept_for_matrix.h"
#include "identify/exponentials.h"
#include "identify/packed_variants.h"

namespace korvid {
namespace {

// The scores are shifted into -80..80 before they are exponentiated, so that
// e^score and the total of all of them stay within single precision.
constexpr float kWindowBound = 80.0f;
constexpr float kWindowStep = 4.0f;
constexpr float kCandidateThreshold = 0.01f;

// Every score is held in single precision; logarithms, exponentials and each
// single step are evaluated in double and rounded once when stored. For a
// sum, difference or quotient of two floats, the float operation gives the
// same value: double has more than twice the precision plus two bits, so
// rounding the exact result to double first never changes the float.
float stored(double value) { return static_cast<float>(value); }

double naturalLog(int argument, int line) {
  if (argument <= 0) throw RunTimeError(ErrorCode::illegalFunctionCall, line);
  return std::log(static_cast<double>(argument));
}

int resultColumnArgument(int percent, char result) {
  return result == '+' ? percent : 100 - percent;
}

// The plain evaluation of one species' raw score, test by test.
float logLikelihood(const PercentView& matrix, std::string_view results, int species) {
  float score = 0.0f;
  const int16_t* row = matrix.row(species);
  for (int test = 1; test <= matrix.testCount; ++test) {
    int percent = row[test - 1];
    switch (results[static_cast<std::size_t>(test - 1)]) {
      case '-': score = stored(naturalLog(100 - percent, line::negativeLogarithm) + score); break;
      case '+': score = stored(naturalLog(percent, line::positiveLogarithm) + score); break;
      default: break;  // a test not done adds no term
    }
  }
  return score;
}

// --- Term columns ----------------------------------------------------------
// What a result adds to each species' score, computed once per matrix: for
// each test and result, the term of every species in species order, the
// double that std::log gives (ln P for "+", ln (100 - P) for "-"), so that a
// test done is one packed pass over its column.

enum ResultColumn { kPositive = 0, kNegative = 1 };

struct TermColumns {
  std::size_t paddedSpecies = 0;
  // Column (test - 1) * 2 + ResultColumn holds species s at
  // column * paddedSpecies + s - 1; 0 beyond the matrix's species.
  PackedColumn<double> terms;
  std::vector<bool> everyTermHasLogarithm;  // by column

  static std::size_t index(int test, ResultColumn result) {
    return static_cast<std::size_t>(test - 1) * 2 + result;
  }
  const double* column(int test, ResultColumn result) const {
    return terms.data() + index(test, result) * paddedSpecies;
  }
};

void makeTermColumns(const PercentView& matrix, TermColumns& columns) {
  columns.paddedSpecies = static_cast<std::size_t>(paddedSpecies(matrix.speciesCount));
  const std::size_t columnCount = static_cast<std::size_t>(matrix.testCount) * 2;
  columns.terms.assign(columnCount * columns.paddedSpecies, 0.0);
  columns.everyTermHasLogarithm.assign(columnCount, true);
  for (int species = 1; species <= matrix.speciesCount; ++species) {
    const int16_t* row = matrix.row(species);
    for (int test = 1; test <= matrix.testCount; ++test) {
      const int arguments[2] = {row[test - 1], 100 - row[test - 1]};
      for (ResultColumn result : {kPositive, kNegative}) {
        const std::size_t column = TermColumns::index(test, result);
        const int argument = arguments[result];
        if (argument > 0) {
          columns.terms[column * columns.paddedSpecies + static_cast<std::size_t>(species - 1)] =
              std::log(static_cast<double>(argument));
        } else {
          columns.everyTermHasLogarithm[column] = false;
        }
      }
    }
  }
}

int laneGroups(int speciesCount) { return paddedSpecies(speciesCount) / kLanes; }

// What one scoring works in, kept per thread so that a scoring allocates
// only when a larger matrix than before is scored on the thread.
struct ScoringScratch {
  PackedColumn<float> scores;       // raw, then shifted, then normalised; padded
  std::vector<const double*> done;  // the term columns of the tests done
};

ScoringScratch& scratchOfThisThread() {
  thread_local ScoringScratch scratch;
  return scratch;
}

// Packed lanes are moved in and out of memory by copies, which the compiler
// turns into unaligned loads and stores; no function takes or yields them,
// so that no call depends on the instruction set.
#define KORVID_LOAD_LANES(lanes, from) std::memcpy(&(lanes), (from), sizeof(lanes))
#define KORVID_STORE_LANES(to, lanes) std::memcpy((to), &(lanes), sizeof(lanes))

// The packed loops' bodies are inlined into one function per instruction set
// (below) and so compiled for each; none has a multiply to fuse with an add.
#define KORVID_PACKED_BODY inline __attribute__((always_inline))

// Step 1's additions, test after test in test order, each species' sum
// rounded to single precision at every term; every sum, the padding's too,
// starts at 0.
KORVID_PACKED_BODY void addPackedTermColumns(std::span<const double* const> columns, int groups,
                                             float* sums) {
  std::fill_n(sums, groups * kLanes, 0.0f);
  for (const double* column : columns) {
    for (int first = 0; first < groups * kLanes; first += kLanes) {
      FloatLanes sum;
      DoubleLanes term;
      KORVID_LOAD_LANES(sum, sums + first);
      KORVID_LOAD_LANES(term, column + first);
      sum = __builtin_convertvector(term + __builtin_convertvector(sum, DoubleLanes), FloatLanes);
      KORVID_STORE_LANES(sums + first, sum);
    }
  }
}

#if defined(__x86_64__)
// The same with AVX-512 written out: the compiler splits the conversions of
// eight lanes above into halves, which costs half again as much.
__attribute__((target("avx512f"))) void addTermColumnsAvx512(std::span<const double* const> columns,
                                                             int groups, float* sums) {
  std::fill_n(sums, groups * kLanes, 0.0f);
  for (const double* column : columns) {
    for (int first = 0; first < groups * kLanes; first += kLanes) {
      const __m512d sum = _mm512_add_pd(_mm512_loadu_pd(column + first),
                                        _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(sums + first)));
      _mm256_storeu_ps(sums + first, _mm512_maskz_cvtpd_ps(0xFF, sum));
    }
  }
}
#endif

// Whether every term of the results' tests has a logarithm in the row.
bool everyTermHasLogarithm(const int16_t* row, std::string_view results, int testCount) {
  for (int test = 1; test <= testCount; ++test) {
    const char code = results[static_cast<std::size_t>(test - 1)];
    if ((code == '+' || code == '-') && resultColumnArgument(row[test - 1], code) <= 0)
      return false;
  }
  return true;
}

// Step 1 for every species into `padded` (the padding left at 0), the
// columns' additions made by the given function; a replaced row's species
// is summed by the plain evaluation, which adds the same terms in the same
// order. A term without a logarithm leaves the work to the plain
// evaluation, which raises the error for the first species and test that
// has one, as species by species.
using AddTermColumns = void (*)(std::span<const double* const> columns, int groups, float* sums);

void rawScores(const PercentView& matrix, std::string_view results, AddTermColumns addTermColumns,
               ScoringScratch& scratch) {
  const TermColumns& terms = keptForMatrix(matrix, makeTermColumns);
  float* padded = scratch.scores.data();
  scratch.done.clear();
  bool everyTermHasLogarithm = true;
  for (int test = 1; test <= matrix.testCount; ++test) {
    const char code = results[static_cast<std::size_t>(test - 1)];
    if (code != '+' && code != '-') continue;
    const ResultColumn result = code == '+' ? kPositive : kNegative;
    everyTermHasLogarithm =
        everyTermHasLogarithm && terms.everyTermHasLogarithm[TermColumns::index(test, result)];
    scratch.done.push_back(terms.column(test, result));
  }
  const int replaced = matrix.replacedSpecies;
  if (replaced != 0) {
    everyTermHasLogarithm =
        everyTermHasLogarithm &&
        korvid::everyTermHasLogarithm(matrix.replacedRow, results, matrix.testCount);
  }
  if (!everyTermHasLogarithm) {
    std::fill(scratch.scores.begin(), scratch.scores.end(), 0.0f);
    for (int species = 1; species <= matrix.speciesCount; ++species)
      padded[species - 1] = logLikelihood(matrix, results, species);
    return;
  }
  addTermColumns(scratch.done, laneGroups(matrix.speciesCount), padded);
  if (replaced != 0) padded[replaced - 1] = logLikelihood(matrix, results, replaced);
}

// --- The window ------------------------------------------------------------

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
  const float& largest = *std::max_element(scores.begin(), scores.end());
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
  auto firstOutside = std::find_if(scores.begin(), scores.end(), outsideWindow);
  if (firstOutside == scores.end()) return;

  const std::vector<float> raw(scores.begin(), scores.end());
  std::vector<float> checkpoint = raw;
  std::size_t stepsSinceCheckpoint = 0;
  std::size_t checkpointInterval = 1;
  do {
    shiftAll(scores, *firstOutside > kWindowBound ? -kWindowStep : kWindowStep);
    if (std::equal(scores.begin(), scores.end(), checkpoint.begin())) {
      std::copy(raw.begin(), raw.end(), scores.begin());
      lowerLargestIntoWindow(scores);
      return;
    }
    if (++stepsSinceCheckpoint == checkpointInterval) {
      std::copy(scores.begin(), scores.end(), checkpoint.begin());
      stepsSinceCheckpoint = 0;
      checkpointInterval *= 2;
    }
    firstOutside = std::find_if(scores.begin(), scores.end(), outsideWindow);
  } while (firstOutside != scores.end());
}

// Step 2 for raw scores computed from logarithms of whole numbers, so none
// of them below 0. The scan can then only find scores above 80 as long as
// no score has fallen below -80, and the largest stays the largest under
// every rounded step, so the scan steps down exactly as often as the largest
// needs to come inside; the steps are counted on it and then made on every
// score at once, each step still rounded. After at most 20 steps of 4 no
// score lies below -80; scores that need more are stepped as the scan goes.
// The padding beyond the species starts at 0 too.
constexpr int kStepsThatKeepEveryScoreInside = static_cast<int>(kWindowBound / kWindowStep);

KORVID_PACKED_BODY void shiftRawScoresIntoWindow(std::span<float> scores, int groups,
                                                 float* padded) {
  FloatLanes largestLanes{};
  for (int first = 0; first < groups * kLanes; first += kLanes) {
    FloatLanes lanes;
    KORVID_LOAD_LANES(lanes, padded + first);
    largestLanes = lanes > largestLanes ? lanes : largestLanes;
  }
  float largest = 0.0f;
  for (int lane = 0; lane < kLanes; ++lane) largest = std::max(largest, largestLanes[lane]);
  int steps = 0;
  for (; largest > kWindowBound; ++steps) largest -= kWindowStep;
  if (steps == 0) return;
  if (steps > kStepsThatKeepEveryScoreInside) {
    shiftIntoWindow(scores);
    return;
  }
  for (int first = 0; first < groups * kLanes; first += kLanes) {
    FloatLanes lanes;
    KORVID_LOAD_LANES(lanes, padded + first);
    for (int step = 0; step < steps; ++step) lanes -= kWindowStep;
    KORVID_STORE_LANES(padded + first, lanes);
  }
}

KORVID_PACKED_BODY void divideAll(int groups, float* padded, float total) {
  for (int first = 0; first < groups * kLanes; first += kLanes) {
    FloatLanes lanes;
    KORVID_LOAD_LANES(lanes, padded + first);
    lanes /= total;
    KORVID_STORE_LANES(padded + first, lanes);
  }
}

// The packed steps of one variant.
struct PackedSteps {
  PackedVariant variant;
  AddTermColumns addTermColumns;
  void (*shiftRawScoresIntoWindow)(std::span<float> scores, int groups, float* padded);
  void (*divideAll)(int groups, float* padded, float total);
};

// The window's steps compiled for one instruction set.
#define KORVID_WINDOW_STEPS(target, suffix)                                         \
  target void shiftRawScoresIntoWindow##suffix(std::span<float> scores, int groups, \
                                               float* padded) {                     \
    shiftRawScoresIntoWindow(scores, groups, padded);                               \
  }                                                                                 \
  target void divideAll##suffix(int groups, float* padded, float total) {           \
    divideAll(groups, padded, total);                                               \
  }

#if defined(__x86_64__)
KORVID_WINDOW_STEPS(__attribute__((target("avx512f"))), Avx512f)
KORVID_WINDOW_STEPS(__attribute__((target("avx2"))), Avx2)

__attribute__((target("avx2"))) void addTermColumnsAvx2(std::span<const double* const> columns,
                                                        int groups, float* sums) {
  addPackedTermColumns(columns, groups, sums);
}
#endif
KORVID_WINDOW_STEPS(, Baseline)

void addTermColumnsBaseline(std::span<const double* const> columns, int groups, float* sums) {
  addPackedTermColumns(columns, groups, sums);
}

const PackedSteps& stepsFor(PackedVariant variant) {
#if defined(__x86_64__)
  static constexpr PackedSteps avx512f{PackedVariant::avx512f, addTermColumnsAvx512,
                                       shiftRawScoresIntoWindowAvx512f, divideAllAvx512f};
  static constexpr PackedSteps avx2{PackedVariant::avx2, addTermColumnsAvx2,
                                    shiftRawScoresIntoWindowAvx2, divideAllAvx2};
#endif
  static constexpr PackedSteps baseline{PackedVariant::baseline, addTermColumnsBaseline,
                                        shiftRawScoresIntoWindowBaseline, divideAllBaseline};
  switch (variant) {
#if defined(__x86_64__)
    case PackedVariant::avx512f: return avx512f;
    case PackedVariant::avx2: return avx2;
#else
    case PackedVariant::avx512f:
    case PackedVariant::avx2:
#endif
    case PackedVariant::baseline: break;
  }
  return baseline;
}

// Steps 3 and 4: the exponentials, their total in species order, then each
// divided by the total.
void normalise(const PackedSteps& steps, std::span<float> scores, int groups, float* padded) {
  singlePrecisionExponentialsWith(steps.variant, scores, scores);
  float total = 0.0f;
  for (float power : scores) total = power + total;
  steps.divideAll(groups, padded, total);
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

#undef KORVID_WINDOW_STEPS
#undef KORVID_PACKED_BODY
#undef KORVID_LOAD_LANES
#undef KORVID_STORE_LANES

void scoreSpeciesBy(const PackedSteps& steps, const PercentView& matrix, std::string_view results,
                    CandidateList& candidates) {
  const int speciesCount = matrix.speciesCount;
  const int groups = laneGroups(speciesCount);
  ScoringScratch& scratch = scratchOfThisThread();
  scratch.scores.resize(static_cast<std::size_t>(groups * kLanes));
  float* padded = scratch.scores.data();
  const std::span<float> scores(padded, static_cast<std::size_t>(speciesCount));
  rawScores(matrix, results, steps.addTermColumns, scratch);
  steps.shiftRawScoresIntoWindow(scores, groups, padded);
  normalise(steps, scores, groups, padded);

  // Rows 1..N take the normalised scores, and step 5 moves each candidate up
  // as soon as its row is written: the move never overwrites a row before it
  // has been read, since the count never exceeds the row.
  candidates.holdRows(speciesCount);
  candidates.count = 0;
  for (int species = 1; species <= speciesCount; ++species) {
    const float score = scores[static_cast<std::size_t>(species - 1)];
    candidates.setRow(species, score, static_cast<float>(species));
    if (score >= kCandidateThreshold)
      candidates.setRow(++candidates.count, score, static_cast<float>(species));
  }
  rankCandidates(candidates);
}

}  // namespace

void scoreSpeciesWith(PackedVariant variant, const PercentView& matrix, std::string_view results,
                      CandidateList& candidates) {
  scoreSpeciesBy(stepsFor(variant), matrix, results, candidates);
}

void scoreSpecies(const PercentView& matrix, std::string_view results, CandidateList& candidates) {
  static const PackedSteps& widest = stepsFor(widestPackedVariant());
  scoreSpeciesBy(widest, matrix, results, candidates);
}

}  // namespace korvid
