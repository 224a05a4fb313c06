#include "identify/exponentials.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "identify/kernel_variants.h"
#include "identify/packed_kernels.h"
#include "identify/packed_variants.h"

namespace korvid {
namespace {

// Within this range every e^x is a normal float; outside it, std::exp decides.
constexpr float kLargestExponent = 80.0f;

using IntegerLanes = int64_t __attribute__((vector_size(kLanes * sizeof(int64_t))));

// e^x = 2^k e^r with k the whole number nearest to x / ln 2, |r| <= ln 2 / 2.
// ln 2 in two parts: the first with its low bits zero, so that k times it is
// exact for every |k| below 2^11.
constexpr double kInverseLn2 = 0x1.71547652b82fep0;
constexpr double kLn2High = 0x1.62e42fefa3800p-1;
constexpr double kLn2Low = 0x1.ef35793c7673p-45;
// Adding 1.5 x 2^52 rounds to a whole number, which then stands in the low
// bits of the sum.
constexpr double kRoundingShifter = 0x1.8p52;
constexpr int64_t kRoundingShifterBits = 0x4338000000000000;  // its IEEE bits

// e^r by its Taylor series to r^12: for |r| <= ln 2 / 2 the rest is below
// 2^-51 of the result, and the evaluation's roundings add a few units of
// 2^-53.
constexpr double kTaylor[] = {
    1.0,        1.0,         1.0 / 2,      1.0 / 6,       1.0 / 24,       1.0 / 120,      1.0 / 720,
    1.0 / 5040, 1.0 / 40320, 1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600};

// The approximation is within 2^-46 of e^x, and std::exp within a unit in
// its last place: when every double within 2^-40 of the approximation
// rounds to the same float, so does the double std::exp gives. Otherwise
// (about one score in 2^15) std::exp is asked.
constexpr double kMargin = 0x1p-40;

// The loop below is inlined into one function per instruction set and so
// compiled for each. This file alone is built with -ffp-contract=fast, so
// the variants whose processor fuses multiply-adds (AVX-512; the AVX2 and
// baseline ones have none) fuse some steps of the reduction and the series.
// That only leaves out roundings: the approximation stays within the bound
// above, every lane is checked against kMargin, and each result is still
// the float of std::exp's double. The float conversions, the check and the
// fallback have no multiply-add to fuse.
inline __attribute__((always_inline)) void exponentialLanes(const float* exponents, float* powers,
                                                            int count) {
  for (int first = 0; first + kLanes <= count; first += kLanes) {
    FloatLanes x32;
    std::memcpy(&x32, exponents + first, sizeof x32);
    const DoubleLanes x = __builtin_convertvector(x32, DoubleLanes);
    const DoubleLanes shifted = x * kInverseLn2 + kRoundingShifter;
    const DoubleLanes k = shifted - kRoundingShifter;
    const DoubleLanes r = (x - k * kLn2High) - k * kLn2Low;
    DoubleLanes series = r * kTaylor[12] + kTaylor[11];
    for (int n = 10; n >= 0; --n) series = series * r + kTaylor[n];
    IntegerLanes kBits;
    std::memcpy(&kBits, &shifted, sizeof kBits);
    const IntegerLanes exponentBits = (kBits - kRoundingShifterBits + 1023) << 52;
    DoubleLanes scale;
    std::memcpy(&scale, &exponentBits, sizeof scale);
    const DoubleLanes power = series * scale;
    const FloatLanes nearest = __builtin_convertvector(power, FloatLanes);
    const FloatLanes below = __builtin_convertvector(power * (1.0 - kMargin), FloatLanes);
    const FloatLanes above = __builtin_convertvector(power * (1.0 + kMargin), FloatLanes);
    std::memcpy(powers + first, &nearest, sizeof nearest);
    const auto hard =
        (below != above) | (x32 > kLargestExponent) | (x32 < -kLargestExponent) | (x32 != x32);
    uint64_t anyHard;  // the eight lanes' answers folded into one word
    std::memcpy(&anyHard, &hard, sizeof anyHard);
    for (std::size_t half = 1; half < sizeof hard / sizeof anyHard; ++half) {
      uint64_t more;
      std::memcpy(&more, reinterpret_cast<const char*>(&hard) + half * sizeof more, sizeof more);
      anyHard |= more;
    }
    if (anyHard == 0) continue;
    for (int lane = 0; lane < kLanes; ++lane) {
      if (hard[lane]) powers[first + lane] = static_cast<float>(std::exp(x[lane]));
    }
  }
}

void exponentialsBy(const PackedKernels& kernels, std::span<const float> exponents,
                    std::span<float> powers) {
  const int count = static_cast<int>(exponents.size());
  const int packed = count / kLanes * kLanes;
  kernels.exponentialLanes(exponents.data(), powers.data(), packed);
  for (auto i = static_cast<std::size_t>(packed); i < exponents.size(); ++i) {
    powers[i] = static_cast<float>(std::exp(static_cast<double>(exponents[i])));
  }
}

}  // namespace

// The lanes' loop compiled for each instruction set.
#define KORVID_EXPONENTIAL_KERNEL(suffix)                                                   \
  KORVID_TARGET_##suffix void kernels::exponentialLanes##suffix(const float* exponents,     \
                                                                float* powers, int count) { \
    exponentialLanes(exponents, powers, count);                                             \
  }
#if defined(__x86_64__)
KORVID_EXPONENTIAL_KERNEL(Avx512f)
KORVID_EXPONENTIAL_KERNEL(Avx2)
#endif
KORVID_EXPONENTIAL_KERNEL(Baseline)
#undef KORVID_EXPONENTIAL_KERNEL

void singlePrecisionExponentialsWith(PackedVariant variant, std::span<const float> exponents,
                                     std::span<float> powers) {
  exponentialsBy(kernelsFor(variant), exponents, powers);
}

void singlePrecisionExponentials(std::span<const float> exponents, std::span<float> powers) {
  exponentialsBy(widestKernels(), exponents, powers);
}

}  // namespace korvid
