// The packed loops as each machine-code variant builds them, for the
// kernels' table (packed_kernels.cc) alone: the functions of a variant end
// in its suffix, and each unit that holds packed loops defines its own for
// every variant.
#ifndef KORVID_IDENTIFY_KERNEL_VARIANTS_H_
#define KORVID_IDENTIFY_KERNEL_VARIANTS_H_

#include <span>

namespace korvid::kernels {

#define KORVID_DECLARE_KERNELS(suffix)                                                          \
  void addTermColumns##suffix(std::span<const double* const> columns, int groups, float* sums); \
  void shiftRawScoresIntoWindow##suffix(int groups, float* padded);                             \
  void divideAll##suffix(int groups, float* padded, float total);                               \
  void exponentialLanes##suffix(const float* exponents, float* powers, int count);

#if defined(__x86_64__)
KORVID_DECLARE_KERNELS(Avx512f)
KORVID_DECLARE_KERNELS(Avx2)
#endif
KORVID_DECLARE_KERNELS(Baseline)

#undef KORVID_DECLARE_KERNELS

// The attribute that builds a function for each variant's instruction set.
#if defined(__x86_64__)
#define KORVID_TARGET_Avx512f __attribute__((target("avx512f")))
#define KORVID_TARGET_Avx2 __attribute__((target("avx2")))
#endif
#define KORVID_TARGET_Baseline

}  // namespace korvid::kernels

#endif  // KORVID_IDENTIFY_KERNEL_VARIANTS_H_
