// Every packed loop of the identification in one table per machine-code
// variant (packed_variants.h): the scoring's additions of term columns, its
// window steps and division, and the exponentials. A variant's table is
// looked up once; the program runs the widest one's, and the per-variant
// tests select each in turn. Each loop gives the same bits in every variant.
#ifndef KORVID_IDENTIFY_PACKED_KERNELS_H_
#define KORVID_IDENTIFY_PACKED_KERNELS_H_

#include <span>

#include "identify/packed_variants.h"

namespace korvid {

struct PackedKernels {
  PackedVariant variant;
  // sums[s] = 0 for the `groups` lane groups, then for each column in turn
  // sums[s] = (float) (column[s] + sums[s]).
  void (*addTermColumns)(std::span<const double* const> columns, int groups, float* sums);
  // Shifts the raw scores (none below 0) of the `groups` lane groups into
  // the window as the scoring's scan would (score_window.h), the padding
  // with them.
  void (*shiftRawScoresIntoWindow)(int groups, float* padded);
  // padded[s] = padded[s] / total for the `groups` lane groups.
  void (*divideAll)(int groups, float* padded, float total);
  // powers[i] = (float) std::exp((double) exponents[i]) for i < count, a
  // multiple of kLanes; the two may be the same.
  void (*exponentialLanes)(const float* exponents, float* powers, int count);
};

// The table of a variant, which the processor must run.
const PackedKernels& kernelsFor(PackedVariant variant);

// The table of widestPackedVariant(), found on the first call.
const PackedKernels& widestKernels();

}  // namespace korvid

#endif  // KORVID_IDENTIFY_PACKED_KERNELS_H_
