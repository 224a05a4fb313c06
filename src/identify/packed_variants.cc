/*
 * Maps each variant to its name and to a processor check, and picks the first in widest-first
 * order that passes; baseline passes everywhere, so the search ends with a usable variant.
 */
#include "identify/packed_variants.h"

namespace korvid {

const char* packedVariantName(PackedVariant variant) {
  switch (variant) {
    case PackedVariant::avx512f: return "avx512f";
    case PackedVariant::avx2: return "avx2";
    case PackedVariant::baseline: break;
  }
  return "baseline";
}

bool processorRuns(PackedVariant variant) {
  switch (variant) {
#if defined(__x86_64__)
    case PackedVariant::avx512f: return __builtin_cpu_supports("avx512f");
    case PackedVariant::avx2: return __builtin_cpu_supports("avx2");
#else
    case PackedVariant::avx512f:
    case PackedVariant::avx2: return false;
#endif
    case PackedVariant::baseline: break;
  }
  return true;
}

PackedVariant widestPackedVariant() {
  // Initialised once, even when several threads make the first call together; later calls return
  // the stored choice.
  static const PackedVariant widest = [] {
    for (PackedVariant variant : kEveryPackedVariant) {
      if (processorRuns(variant)) return variant;
    }
    return PackedVariant::baseline;
  }();
  return widest;
}

}  // namespace korvid
