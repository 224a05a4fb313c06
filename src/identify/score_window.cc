#include "identify/score_window.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace korvid {
namespace {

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

}  // namespace

// Scores that cannot all be brought inside at once make the steps go round
// in a cycle of states, which is detected by comparing with a checkpoint
// that is moved forward at doubling intervals; the fallback then takes over
// from the raw scores. Wherever the stepping ends, its result stands.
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

}  // namespace korvid
