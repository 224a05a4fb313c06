// The scoring's steps in order: the raw log-likelihoods (term columns, or
// species by species where a term has no logarithm), the window, the
// exponentials and their total, the division, the candidates.
#include "identify/scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/program_lines.h"
#include "identify/candidate_ranking.h"
#include "identify/exponentials.h"
#include "identify/identification_rules.h"
#include "identify/packed_kernels.h"
#include "identify/score_window.h"
#include "identify/term_columns.h"
#include "platform/numbering.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

double naturalLog(int argument, int line) {
  if (argument <= 0) throw RunTimeError(ErrorCode::illegalFunctionCall, line);
  return std::log(static_cast<double>(argument));
}

// The plain evaluation of one species' raw score, test by test.
float logLikelihood(const PercentView& matrix, std::string_view results, int species) {
  float score = 0.0f;
  const int16_t* row = matrix.row(species);
  for (int test = 1; test <= matrix.testCount; ++test) {
    int percent = row[test - 1];
    switch (results[indexOf(test)]) {
      case '-': score = stored(naturalLog(100 - percent, line::negativeLogarithm) + score); break;
      case '+': score = stored(naturalLog(percent, line::positiveLogarithm) + score); break;
      default: break;  // a test not done adds no term
    }
  }
  return score;
}

// Whether every term of the results' tests has a logarithm in the row.
bool everyTermHasLogarithm(const int16_t* row, std::string_view results, int testCount) {
  for (int test = 1; test <= testCount; ++test) {
    const char code = results[indexOf(test)];
    if (isDone(code) && (code == '+' ? row[test - 1] : 100 - row[test - 1]) <= 0) return false;
  }
  return true;
}

int laneGroups(int speciesCount) { return paddedSpecies(speciesCount) / kLanes; }

// Step 1 for every species into the padded column (the padding left at 0),
// the columns' additions made by the kernel; a replaced row's species is
// summed by the plain evaluation, which adds the same terms in the same
// order. A term without a logarithm leaves the work to the plain
// evaluation, which raises the error for the first species and test that
// has one, as species by species.
void rawScores(const PackedKernels& kernels, const PercentView& matrix, std::string_view results,
               SpeciesScores& scores) {
  const TermColumns& terms = termColumnsOf(matrix, scores.terms);
  float* padded = scores.padded.data();
  bool scorable = selectDoneColumns(terms, results, matrix.testCount, scores.done);
  const int replaced = matrix.replacedSpecies;
  if (replaced != 0)
    scorable = scorable && everyTermHasLogarithm(matrix.replacedRow, results, matrix.testCount);
  if (!scorable) {
    std::fill(scores.padded.begin(), scores.padded.end(), 0.0f);
    for (int species = 1; species <= matrix.speciesCount; ++species)
      padded[species - 1] = logLikelihood(matrix, results, species);
    return;
  }
  kernels.addTermColumns(scores.done, laneGroups(matrix.speciesCount), padded);
  if (replaced != 0) padded[replaced - 1] = logLikelihood(matrix, results, replaced);
}

// Steps 3 and 4: the exponentials, their total in species order, then each
// divided by the total.
void normalise(const PackedKernels& kernels, std::span<float> species, int groups, float* padded) {
  singlePrecisionExponentialsWith(kernels.variant, species, species);
  float total = 0.0f;
  for (float power : species) total = power + total;
  kernels.divideAll(groups, padded, total);
}

void scoreSpeciesBy(const PackedKernels& kernels, const PercentView& matrix,
                    std::string_view results, CandidateList& candidates, SpeciesScores& scores) {
  const int groups = laneGroups(matrix.speciesCount);
  scores.speciesCount = 0;  // until the scores are there
  scores.padded.resize(static_cast<std::size_t>(groups * kLanes));
  float* padded = scores.padded.data();
  const std::span<float> species(padded, static_cast<std::size_t>(matrix.speciesCount));
  rawScores(kernels, matrix, results, scores);
  kernels.shiftRawScoresIntoWindow(groups, padded);
  normalise(kernels, species, groups, padded);
  scores.speciesCount = matrix.speciesCount;
  keepCandidates(species, candidates);
}

}  // namespace

void scoreSpeciesWith(PackedVariant variant, const PercentView& matrix, std::string_view results,
                      CandidateList& candidates) {
  SpeciesScores scores;
  scoreSpeciesBy(kernelsFor(variant), matrix, results, candidates, scores);
}

void scoreSpecies(const PercentView& matrix, std::string_view results, CandidateList& candidates,
                  SpeciesScores& scores) {
  scoreSpeciesBy(widestKernels(), matrix, results, candidates, scores);
}

void scoreSpecies(const PercentView& matrix, std::string_view results, CandidateList& candidates) {
  thread_local SpeciesScores scores;
  scoreSpecies(matrix, results, candidates, scores);
}

}  // namespace korvid
