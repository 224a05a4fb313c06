// The tool's numbers against printf's own: the same format's text for
// values at the edges of rounding, of the form's change and of the range.
#include "matrix/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace korvid {
namespace {

std::string printed(const char* format, int precision, double value) {
  char text[400];
  std::snprintf(text, sizeof text, format, precision, value);
  return text;
}

std::string fixed(double value, int decimals) {
  std::string text = "x";  // appended to what the row holds already
  appendFixed(text, value, decimals);
  return text.substr(1);
}

std::string significant(double value, int digits) {
  std::string text = "x";
  appendSignificant(text, value, digits);
  return text.substr(1);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Halves that binary holds exactly (0.125, 2.5) or only nearly (0.0005,
// 1.0005), values that round up into another digit or exponent (9.9995,
// 0.00099995), the smallest and largest, signs and zeros.
const double kEdges[] = {
    0.0,       -0.0,      0.125,    0.0005,  1.0005,     2.5,
    0.0015,    9.9995,    99.95,    999.5,   0.00099995, 0.000099995,
    1e-5,      1.02e-4,   0.000102, 1234567, 1e21,       1e300,
    -0.001,    -0.0049,   -1.005,   -9.9995, 5e-324,     1.7976931348623157e308,
    kInfinity, -kInfinity};

TEST(DecimalTextTest, FixedAsPrintfWritesIt) {
  for (double value : kEdges) {
    for (int decimals : {0, 1, 2, 3, 6, 17}) {
      EXPECT_EQ(fixed(value, decimals), printed("%.*f", decimals, value))
          << value << " to " << decimals;
    }
  }
  EXPECT_EQ(fixed(std::nan(""), 3), printed("%.*f", 3, std::nan("")));
}

// Whether the value rounds up to 10^digits, where glibc's printf writes
// too few digits.
bool roundsUpToAPowerOfTen(double value, int digits) {
  const double power = std::pow(10.0, digits);
  return std::abs(value) < power && std::stod(printed("%.*f", 0, std::abs(value))) >= power;
}

TEST(DecimalTextTest, SignificantAsPrintfWritesIt) {
  for (double value : kEdges) {
    for (int digits : {1, 2, 3, 6, 17}) {
      if (roundsUpToAPowerOfTen(value, digits)) continue;  // below
      EXPECT_EQ(significant(value, digits), printed("%#.*g", digits, value))
          << value << " to " << digits;
    }
  }
  // Rounded up to 10^N: N digits in scientific form.
  EXPECT_EQ(significant(999.5, 3), "1.00e+03");
  EXPECT_EQ(significant(-99.95, 2), "-1.0e+02");
  EXPECT_EQ(significant(9.5, 1), "1.e+01");
  EXPECT_TRUE(roundsUpToAPowerOfTen(999.5, 3));
}

// Leaves the stack below the caller full of digits, where the next call's
// buffers will lie: a text read past its end would take them in.
[[gnu::noinline]] void leaveDigitsOnTheStack() {
  volatile char digits[4096];
  for (volatile char& digit : digits) digit = '7';
}

TEST(DecimalTextTest, ReadsNoDigitPastTheNumbersEnd) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0625, "0.0625"}, {1.0, "1.00"}, {1e-5, "1.00e-05"}, {123456.0, "1.23e+05"}};
  for (const auto& c : cases) {
    leaveDigitsOnTheStack();
    EXPECT_EQ(significant(c.value, 3), c.text);
  }
}

TEST(DecimalTextTest, SeededValuesOfTheToolsRangesAsPrintfWritesThem) {
  // The fractions (0..1, many tiny), the distances (0..1) and the deviates
  // (about -10..1000), drawn over every binary exponent the ranges hold.
  std::mt19937_64 random(27);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-60, 10);
  for (int draw = 0; draw < 100000; ++draw) {
    const double value = std::ldexp(mantissa(random), exponent(random)) * (draw % 3 ? 1 : -1);
    if (!roundsUpToAPowerOfTen(value, 3)) {
      ASSERT_EQ(significant(value, 3), printed("%#.*g", 3, value)) << value;
    }
    ASSERT_EQ(fixed(value, 3), printed("%.*f", 3, value)) << value;
    ASSERT_EQ(fixed(value, 2), printed("%.*f", 2, value)) << value;
  }
}

TEST(DecimalTextTest, ValuesBesideTheHalvesOfEveryDecimalAsPrintfWritesThem) {
  // The doubles nearest a half of the last decimal and those a little off
  // it either way, of each count of decimals and of whole parts up to and
  // past 2^30 in the last decimal's units, where the digits are worked out
  // in whole numbers.
  std::mt19937_64 random(1990);
  std::uniform_int_distribution<long long> units(0, 3LL << 30);
  for (int draw = 0; draw < 20000; ++draw) {
    const int decimals = draw % 10;
    const double scale = std::pow(10.0, decimals);
    const double half = (static_cast<double>(units(random)) + 0.5) / scale;
    for (double off : {0.0, 1e-7, -1e-7, 1e-6, -1e-6, 2e-6, -2e-6}) {
      for (double value : {half + off / scale, std::nextafter(half, 0.0), -half}) {
        ASSERT_EQ(fixed(value, decimals), printed("%.*f", decimals, value))
            << value << " to " << decimals;
      }
    }
  }
}

TEST(DecimalTextTest, SeededValuesOfEveryCountOfDigitsAsPrintfWritesThem) {
  // Values about each power of ten from 10^-5 to 10^7, and those that
  // round up to the next power.
  std::mt19937_64 random(1991);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-5, 7);
  for (int draw = 0; draw < 60000; ++draw) {
    const int digits = 1 + draw % 6;
    const double power = std::pow(10.0, exponent(random));
    const double drawn = mantissa(random) * power;
    const double belowPower = power * (1.0 - 0.4 * std::pow(10.0, -digits));
    for (double value : {drawn, -drawn, belowPower, std::nextafter(power, 0.0), power}) {
      if (roundsUpToAPowerOfTen(value, digits)) continue;  // as above
      ASSERT_EQ(significant(value, digits), printed("%#.*g", digits, value))
          << value << " to " << digits;
    }
  }
}

TEST(DecimalTextTest, WholeNumbers) {
  const struct {
    long long value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {463, "463"},
               {-12, "-12"},
               {std::numeric_limits<long long>::min(), "-9223372036854775808"}};
  for (const auto& c : cases) {
    std::string text = "x";
    appendWhole(text, c.value);
    EXPECT_EQ(text, std::string("x") + c.text);
  }
}

}  // namespace
}  // namespace korvid
