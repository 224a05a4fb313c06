// Step 2 of the scoring: the scores shifted into -80..80 before they are
// exponentiated, so that e^score and the total of all of them stay within
// single precision.
#ifndef KORVID_IDENTIFY_SCORE_WINDOW_H_
#define KORVID_IDENTIFY_SCORE_WINDOW_H_

namespace korvid {

inline constexpr float kWindowBound = 80.0f;
inline constexpr float kWindowStep = 4.0f;

// Every score is held in single precision; logarithms, exponentials and each
// single step are evaluated in double and rounded once when stored. For a
// sum, difference or quotient of two floats, the float operation gives the
// same value: double has more than twice the precision plus two bits, so
// rounding the exact result to double first never changes the float.
inline float stored(double value) { return static_cast<float>(value); }

// The window's scan: in species order, at the first score outside the
// window, every score shifted by one rounded step of 4 towards it, and the
// scan begun again, until a scan finds every score inside. Raw scores are
// sums of logarithms of whole numbers from 1 up, so none is below 0, and
// for them the scan comes to exactly this: every score stepped down, each
// step rounded, as many times as the largest needs to come inside
// (score_window.cc proves it). Where the scores lie too far apart for all
// of them to come inside (possible with more than 34 tests, or with
// percentages outside 0..100), the scan as written would go round for ever;
// the program ends it there as well, with the largest inside and the
// lowest left below, whose exponentials, negligible beside the largest,
// vanish in the normalisation, their true share in single precision. The
// packed kernels (packed_kernels.h) make the steps.

// The steps of 4 down that bring a largest raw score above 80 inside (raw
// scores from 0 up to 2^21).
int stepsDownIntoWindow(float largest);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_SCORE_WINDOW_H_
