// Step 2 of the scoring: the scores shifted into -80..80 before they are
// exponentiated, so that e^score and the total of all of them stay within
// single precision.
#ifndef KORVID_IDENTIFY_SCORE_WINDOW_H_
#define KORVID_IDENTIFY_SCORE_WINDOW_H_

#include <span>

namespace korvid {

inline constexpr float kWindowBound = 80.0f;
inline constexpr float kWindowStep = 4.0f;

// Raw scores of logarithms of whole numbers (none below 0) brought inside
// by at most this many steps down leave every score inside: the scan then
// steps down exactly as often as the largest score needs (the packed
// kernels count the steps on it).
inline constexpr int kStepsThatKeepEveryScoreInside = static_cast<int>(kWindowBound / kWindowStep);

// Every score is held in single precision; logarithms, exponentials and each
// single step are evaluated in double and rounded once when stored. For a
// sum, difference or quotient of two floats, the float operation gives the
// same value: double has more than twice the precision plus two bits, so
// rounding the exact result to double first never changes the float.
inline float stored(double value) { return static_cast<float>(value); }

// The scan as written: in species order, at the first score outside the
// window, every score shifted by one rounded step of 4 towards it, and the
// scan begun again, until a scan finds every score inside. Scores that
// cannot all be brought inside at once (possible only with percentages
// outside 0..100) are lowered until the largest lies inside, the lowest
// left below.
void shiftIntoWindow(std::span<float> scores);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_SCORE_WINDOW_H_
