/*
 * Binds each variant to its set of kernel functions in constant tables and hands out references to
 * them, which stay valid for the whole run.
 */
#include "identify/packed_kernels.h"

#include "identify/kernel_variants.h"

namespace korvid {

// A variant's table, of the functions that end in its suffix.
#define KORVID_KERNELS(variant, suffix)                                        \
  PackedKernels {                                                              \
    PackedVariant::variant, kernels::addTermColumns##suffix,                   \
        kernels::shiftRawScoresIntoWindow##suffix, kernels::divideAll##suffix, \
        kernels::exponentialLanes##suffix                                      \
  }

const PackedKernels& kernelsFor(PackedVariant variant) {
#if defined(__x86_64__)
  static constexpr PackedKernels avx512f = KORVID_KERNELS(avx512f, Avx512f);
  static constexpr PackedKernels avx2 = KORVID_KERNELS(avx2, Avx2);
#endif
  static constexpr PackedKernels baseline = KORVID_KERNELS(baseline, Baseline);
  switch (variant) {
#if defined(__x86_64__)
    case PackedVariant::avx512f: return avx512f;
    case PackedVariant::avx2: return avx2;
#else
    // Without x86-64 the AVX functions are not declared, so both names fall through to the
    // baseline table, whose variant field then reads baseline.
    case PackedVariant::avx512f:
    case PackedVariant::avx2:
#endif
    case PackedVariant::baseline: break;
  }
  return baseline;
}

#undef KORVID_KERNELS

const PackedKernels& widestKernels() {
  // A function-local static is initialised once, even with concurrent first callers, so later
  // calls skip the variant lookup.
  static const PackedKernels& widest = kernelsFor(widestPackedVariant());
  return widest;
}

}  // namespace korvid
