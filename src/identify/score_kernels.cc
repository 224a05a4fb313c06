// The scoring's packed loops (packed_kernels.h), built for every variant:
// the additions of term columns, the window's steps and the division.
#include <algorithm>
#include <cstddef>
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

using IntLanes = int __attribute__((vector_size(kLanes * sizeof(int))));

// The whole part of lanes from 0 up to 2^31.
#define KORVID_WHOLE_PART(lanes) \
  __builtin_convertvector(__builtin_convertvector((lanes), IntLanes), FloatLanes)

// Up to this many steps, one subtraction each costs less than the walk of
// stepDown: timed side by side on 2,000 scores, the two cost the same at
// about 30 steps, and the subtractions a quarter of the walk or less at the
// 1 to 7 steps that a group's 23 tests may need.
constexpr float kStepsMadeOneByOne = 30.0f;

// Every lane (from 0 up to 2^21) stepped down `steps` times by 4, each step
// rounded as the scan rounds it: one by one when they are few, otherwise in
// a few operations for any number of steps. A step is exact unless its
// result's magnitude lies in a wider binade than its start's
// (score_window.cc, (b)):
// - The steps from 2 or more, floor((x - 2) / 4) + 1 of them (x - 2 is exact
//   there), are exact, and so is their sum: one subtraction of 4 times
//   their count brings the lane within -2..2.
// - The n steps left lead away from 0, the magnitude growing. The first may
//   round as any step does, and leaves a magnitude u of 2..6; each later one
//   rounds only where the magnitude enters the next binade, to that
//   binade's unit, halfway cases to even. Rounding to a unit of which 4 is
//   an even multiple commutes with adding multiples of 4, so the walk ends
//   where its exact end u + 4 (n - 1) (exact in double) ends when rounded
//   to the unit of each binade the walk enters, lowest first: of each power
//   of two that the end, rounded so far, has reached. Adding and taking away
//   2^52 units (the power times 2^29) rounds a double below that to the
//   unit; the end, on its own binade's unit, is a float.
KORVID_PACKED_BODY void stepDown(FloatLanes& lanes, float steps) {
  if (steps <= kStepsMadeOneByOne) {
    for (float step = 0.0f; step < steps; ++step) lanes -= kWindowStep;
    return;
  }
  const FloatLanes none{};
  const FloatLanes all = none + steps;
  FloatLanes exact = lanes >= 2.0f ? KORVID_WHOLE_PART((lanes - 2.0f) * 0.25f) + 1.0f : none;
  exact = exact < all ? exact : all;
  lanes -= exact * kWindowStep;
  const FloatLanes left = all - exact;
  const FloatLanes firstBelow = lanes - kWindowStep;
  DoubleLanes magnitude = __builtin_convertvector(-firstBelow, DoubleLanes) +
                          __builtin_convertvector(left - 1.0f, DoubleLanes) * 4.0;
  // No walk ends beyond 6 + 4 (steps - 1).
  const double widest = 4.0 * steps + 8.0;
  for (double power = 4.0; power <= widest; power *= 2.0) {
    const double shifter = power * 0x1p29;
    const DoubleLanes rounded = (magnitude + shifter) - shifter;
    magnitude = magnitude >= power ? rounded : magnitude;
  }
  const FloatLanes walked = -__builtin_convertvector(magnitude, FloatLanes);
  lanes = left > 0.0f ? walked : lanes;
}

// Step 2 for raw scores, none of them below 0: every score, the padding's
// (at 0) too, stepped down as often as the largest needs, which is where
// the window's scan ends (score_window.h).
KORVID_PACKED_BODY void shiftPackedRawScores(int groups, float* padded) {
  FloatLanes largestLanes{};
  for (int first = 0; first < groups * kLanes; first += kLanes) {
    FloatLanes lanes;
    KORVID_LOAD_LANES(lanes, padded + first);
    largestLanes = lanes > largestLanes ? lanes : largestLanes;
  }
  float largest = 0.0f;
  for (int lane = 0; lane < kLanes; ++lane) largest = std::max(largest, largestLanes[lane]);
  if (largest <= kWindowBound) return;
  const auto steps = static_cast<float>(stepsDownIntoWindow(largest));
  for (int first = 0; first < groups * kLanes; first += kLanes) {
    FloatLanes lanes;
    KORVID_LOAD_LANES(lanes, padded + first);
    stepDown(lanes, steps);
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
  KORVID_TARGET_##suffix void shiftRawScoresIntoWindow##suffix(int groups, float* padded) { \
    shiftPackedRawScores(groups, padded);                                                   \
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
#undef KORVID_WHOLE_PART
#undef KORVID_PACKED_BODY
#undef KORVID_LOAD_LANES
#undef KORVID_STORE_LANES

}  // namespace korvid::kernels
