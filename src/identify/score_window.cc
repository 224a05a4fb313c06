#include "identify/score_window.h"

#include <cmath>

#include "database/percent_view.h"

namespace korvid {

// Why the scan comes to the steps counted on the largest raw score. Write
// f(x) for a step down, x - 4 rounded, and s for the net count of steps
// down so far.
//
// (a) Rounding is monotonic and every score takes the same steps, so the
//     order of the scores never changes: the species with the largest raw
//     score M has a largest score in every state of the scan, and the one
//     with the lowest, m >= 0, a lowest.
// (b) x - 4 and x + 4 are multiples of the unit in the last place of x (for
//     x below 2^24, 4 is one), so a step is exact unless its result's
//     magnitude lies in a wider binade than x's: a step down is exact from
//     x >= 2 (within 2..8 the difference of two floats within a factor 2 of
//     each other, above 8 a result in x's binade or the one below), a step
//     up from x <= -2. A step back to a value the score has had is exact
//     too.
//
// A step down needs a score above 80, so the largest above 80; a step up a
// score below -80, so the lowest below -80. With m >= 0 no step up comes
// before the first step down, so s >= 0. The largest score is then M - 4s
// in every state, exactly: down from above 80 by (b), up to a value it has
// had. So s never exceeds k = ceil((M - 80) / 4), the steps that bring M
// inside, and every state with all scores inside has s = k.
//
// The lowest score is f^D(m) + 4 (D - s) in every state, D being the
// deepest s so far: a step down to a new depth takes it from f^D(m) to
// f^(D+1)(m); a step up, from below -80, is exact by (b); a step down within
// the depth reached goes back to a value it has had. At s = k, the deepest
// there can be, the lowest is f^k(m).
//
// So if f^k(m) >= -80, the scan steps down k times (f^j(m) >= f^k(m) before,
// no step up) and ends with every score stepped down k times. If f^k(m) is
// below -80, no state has every score inside and the scan goes round for
// ever among finitely many states; the program's end for it, the largest
// brought inside by steps down and the lowest left below, is the same k
// steps down of every score.
//
// Raw scores of at most kLargestMatrixTests terms below ln 32,868 each stay
// below 2^21, where the units in the last place divide 4 (and the packed
// steps, score_kernels.cc, hold).
static_assert(kLargestMatrixTests * 10.5 < 1 << 21, "raw scores must stay below 2^21");

int stepsDownIntoWindow(float largest) {
  // Both operations exact: largest - 80 lies in largest's binade or the one
  // below, or is a difference of floats within a factor 2.
  return static_cast<int>(std::ceil((largest - kWindowBound) / kWindowStep));
}

}  // namespace korvid
