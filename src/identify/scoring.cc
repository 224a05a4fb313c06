#include "identify/scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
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

void normalise(std::span<float> scores) {
  float total = 0.0f;
  for (float& score : scores) {
    score = stored(std::exp(static_cast<double>(score)));
    total = stored(static_cast<double>(score) + total);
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
  const int speciesCount = database.speciesCount();
  ScoreColumn scoreStore;
  std::span<float> scores(scoreStore.data(), static_cast<std::size_t>(speciesCount));
  for (int species = 1; species <= speciesCount; ++species) {
    scores[static_cast<std::size_t>(species - 1)] = logLikelihood(database, results, species);
  }
  shiftIntoWindow(scores);
  normalise(scores);

  // Rows 1..N take the normalised scores; the candidates are then moved up
  // in species order. Row i is read before any candidate is copied onto it.
  for (int species = 1; species <= speciesCount; ++species) {
    candidates.setRow(species, scores[static_cast<std::size_t>(species - 1)], static_cast<float>(species));
  }
  candidates.count = 0;
  for (int row = 1; row <= speciesCount; ++row) {
    if (candidates.score(row) >= kCandidateThreshold) {
      ++candidates.count;
      candidates.setRow(candidates.count, candidates.score(row), candidates.speciesValue(row));
    }
  }
  rankCandidates(candidates);
}

}  // namespace korvid
