// The scoring's packed loops (packed_kernels.h), built for every variant:
// the additions of term columns, the window's steps and the division.
#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <span>

#include "identify/kernel_variants.h"
#include "identify/packed_variants.h"
#include "identify/score_window.h"

namespace korvid::kernels {
namespace {

// Packed lanes are moved in and out of memory by copies, which the compiler
// turns into unaligned loads and stores; no function takes or yields them,
// so that no call depends on the instruction set.
#define KORVID_LOAD_LANES(lanes, from) std::memcpy(&(lanes), (from), sizeof(lanes))
#define KORVID_STORE_LANES(to, lanes) std::memcpy((to), &(lanes), sizeof(lanes))

// The loops' bodies are inlined into one function per instruction set
// (below) and so compiled for each; none has a multiply to fuse with an add.
#define KORVID_PACKED_BODY inline __attribute__((always_inline))

// Step 1's additions, test after test in test order, each species' sum
// rounded to single precision at every term; every sum, the padding's too,
// starts at 0.
KORVID_PACKED_BODY void addPackedTermColumns(std::span<const double* const> columns, int groups,
                                             float* sums) {
  std::fill_n(sums, groups * kLanes, 0.0f);
  for (const double* column : columns) {
    for (int first = 0; first < groups * kLanes; first += kLanes) {
      FloatLanes sum;
      DoubleLanes term;
      KORVID_LOAD_LANES(sum, sums + first);
      KORVID_LOAD_LANES(term, column + first);
      sum = __builtin_convertvector(term + __builtin_convertvector(sum, DoubleLanes), FloatLanes);
      KORVID_STORE_LANES(sums + first, sum);
    }
  }
}

// Step 2 for raw scores computed from logarithms of whole numbers, so none
// of them below 0. The scan can then only find scores above 80 as long as
// no score has fallen below -80, and the largest stays the largest under
// every rounded step, so the scan steps down exactly as often as the largest
// needs to come inside; the steps are counted on it and then made on every
// score at once, each step still rounded. After at most 20 steps of 4 no
// score lies below -80; scores that need more are stepped as the scan goes.
// The padding beyond the species starts at 0 too.
KORVID_PACKED_BODY void shiftPackedRawScores(std::span<float> scores, int groups, float* padded) {
  FloatLanes largestLanes{};
  for (int first = 0; first < groups * kLanes; first += kLanes) {
    FloatLanes lanes;
    KORVID_LOAD_LANES(lanes, padded + first);
    largestLanes = lanes > largestLanes ? lanes : largestLanes;
  }
  float largest = 0.0f;
  for (int lane = 0; lane < kLanes; ++lane) largest = std::max(largest, largestLanes[lane]);
  int steps = 0;
  for (; largest > kWindowBound; ++steps) largest -= kWindowStep;
  if (steps == 0) return;
  if (steps > kStepsThatKeepEveryScoreInside) {
    shiftIntoWindow(scores);
    return;
  }
  for (int first = 0; first < groups * kLanes; first += kLanes) {
    FloatLanes lanes;
    KORVID_LOAD_LANES(lanes, padded + first);
    for (int step = 0; step < steps; ++step) lanes -= kWindowStep;
    KORVID_STORE_LANES(padded + first, lanes);
  }
}

KORVID_PACKED_BODY void dividePacked(int groups, float* padded, float total) {
  for (int first = 0; first < groups * kLanes; first += kLanes) {
    FloatLanes lanes;
    KORVID_LOAD_LANES(lanes, padded + first);
    lanes /= total;
    KORVID_STORE_LANES(padded + first, lanes);
  }
}

}  // namespace

// The window's steps and the division compiled for one instruction set.
#define KORVID_WINDOW_KERNELS(suffix)                                                       \
  KORVID_TARGET_##suffix void shiftRawScoresIntoWindow##suffix(std::span<float> scores,     \
                                                               int groups, float* padded) { \
    shiftPackedRawScores(scores, groups, padded);                                           \
  }                                                                                         \
  KORVID_TARGET_##suffix void divideAll##suffix(int groups, float* padded, float total) {   \
    dividePacked(groups, padded, total);                                                    \
  }

#if defined(__x86_64__)
KORVID_WINDOW_KERNELS(Avx512f)
KORVID_WINDOW_KERNELS(Avx2)

// The additions with AVX-512 written out: the compiler splits the
// conversions of eight lanes above into halves, which costs half again as
// much.
KORVID_TARGET_Avx512f void addTermColumnsAvx512f(std::span<const double* const> columns, int groups,
                                                 float* sums) {
  std::fill_n(sums, groups * kLanes, 0.0f);
  for (const double* column : columns) {
    for (int first = 0; first < groups * kLanes; first += kLanes) {
      const __m512d sum = _mm512_add_pd(_mm512_loadu_pd(column + first),
                                        _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(sums + first)));
      _mm256_storeu_ps(sums + first, _mm512_maskz_cvtpd_ps(0xFF, sum));
    }
  }
}

KORVID_TARGET_Avx2 void addTermColumnsAvx2(std::span<const double* const> columns, int groups,
                                           float* sums) {
  addPackedTermColumns(columns, groups, sums);
}
#endif
KORVID_WINDOW_KERNELS(Baseline)

void addTermColumnsBaseline(std::span<const double* const> columns, int groups, float* sums) {
  addPackedTermColumns(columns, groups, sums);
}

#undef KORVID_WINDOW_KERNELS
#undef KORVID_PACKED_BODY
#undef KORVID_LOAD_LANES
#undef KORVID_STORE_LANES

}  // namespace korvid::kernels
