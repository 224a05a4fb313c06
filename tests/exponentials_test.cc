// Every machine-code variant that the processor runs gives, for each score,
// the float nearest to the double that std::exp gives.
#include "identify/exponentials.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "identify/packed_variants.h"
#include "packed_variant_fixture.h"

namespace korvid {
namespace {

float plainPower(float exponent) {
  return static_cast<float>(std::exp(static_cast<double>(exponent)));
}

class SinglePrecisionExponentialsTest : public OnEveryPackedVariant {
 protected:
  void exponentials(std::span<const float> exponents, std::span<float> powers) const {
    singlePrecisionExponentialsWith(GetParam(), exponents, powers);
  }

  void expectPlainPowers(const std::vector<float>& exponents, const char* what) const;
};

void SinglePrecisionExponentialsTest::expectPlainPowers(const std::vector<float>& exponents,
                                                        const char* what) const {
  std::vector<float> powers(exponents.size());
  exponentials(exponents, powers);
  for (std::size_t i = 0; i < exponents.size(); ++i) {
    ASSERT_EQ(std::bit_cast<uint32_t>(powers[i]), std::bit_cast<uint32_t>(plainPower(exponents[i])))
        << what << ": e^" << exponents[i] << " gives " << powers[i] << ", std::exp "
        << plainPower(exponents[i]);
  }
}

// The scores' whole range after the window, -80..80: a float of every few
// thousand, both signs, and the floats beside every power of two in it,
// where the spacing of the floats changes.
TEST_P(SinglePrecisionExponentialsTest, EqualThePlainEvaluationOverTheWindow) {
  std::vector<float> exponents;
  const uint32_t eighty = std::bit_cast<uint32_t>(80.0f);
  for (uint32_t bits = 0; bits <= eighty; bits += 4099) {
    exponents.push_back(std::bit_cast<float>(bits));
    exponents.push_back(-std::bit_cast<float>(bits));
  }
  for (int binade = -149; binade <= 6; ++binade) {
    const float power = std::ldexp(1.0f, binade);
    for (float x : {power, std::nextafter(power, 0.0f), std::nextafter(power, 100.0f)}) {
      exponents.push_back(x);
      exponents.push_back(-x);
    }
  }
  exponents.push_back(80.0f);
  exponents.push_back(-80.0f);
  expectPlainPowers(exponents, "within the window");
}

// Exponents outside the window (the fallback of a window that cannot hold
// every score, or none at all) go to std::exp: overflow, subnormal results,
// zero, infinities and NaN, beside ordinary ones in the same group of eight
// and in a last group of fewer than eight.
TEST_P(SinglePrecisionExponentialsTest, ExponentsOutsideTheWindowAndShortTails) {
  const float infinity = std::numeric_limits<float>::infinity();
  const std::vector<float> exponents{1.5f,     88.8f,     -90.0f, -104.0f, -110.0f,
                                     infinity, -infinity, 0.0f,   -0.0f,   80.5f,
                                     -80.5f,   3.25f,     -7.0f,  100.0f,  1e-30f};
  for (std::size_t size = 0; size <= exponents.size(); ++size) {
    expectPlainPowers(std::vector<float>(exponents.begin(),
                                         exponents.begin() + static_cast<std::ptrdiff_t>(size)),
                      "outside the window");
  }
  std::vector<float> powers(8);
  exponentials(std::vector<float>(8, std::numeric_limits<float>::quiet_NaN()), powers);
  for (float power : powers) EXPECT_TRUE(std::isnan(power));
}

TEST_P(SinglePrecisionExponentialsTest, WorksInPlace) {
  std::vector<float> values{0.5f, -1.0f, 2.0f, 79.9f, -79.9f, 10.0f, -10.0f, 0.0f, 120.0f, 4.0f};
  const std::vector<float> exponents = values;
  exponentials(values, values);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(values[i]), std::bit_cast<uint32_t>(plainPower(exponents[i])))
        << exponents[i];
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, SinglePrecisionExponentialsTest,
                         testing::ValuesIn(kEveryPackedVariant), packedVariantTestName);

// The entry that chooses the variant itself, over the window and a short tail.
TEST(SinglePrecisionExponentialsEntryTest, EqualsThePlainEvaluation) {
  std::vector<float> exponents;
  for (int i = -803; i <= 803; ++i) exponents.push_back(static_cast<float>(i) * 0.1f);
  std::vector<float> powers(exponents.size());
  singlePrecisionExponentials(exponents, powers);
  for (std::size_t i = 0; i < exponents.size(); ++i) {
    ASSERT_EQ(std::bit_cast<uint32_t>(powers[i]), std::bit_cast<uint32_t>(plainPower(exponents[i])))
        << exponents[i];
  }
}

}  // namespace
}  // namespace korvid
