#include "platform/double_digits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace korvid {
namespace {

std::string printed(const char* pattern, int precision, double value) {
  char text[kLongestDoubleDigits + 1];
  int length = std::snprintf(text, sizeof text, pattern, precision, value);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string written(double value, std::chars_format format, int precision) {
  char digits[kLongestDoubleDigits];
  return std::string(digits, writeDoubleDigits(digits, value, format, precision));
}

// The digits are printf's, whichever way the library makes them: at the
// halfway points that binary values miss, at the ends of the range, for
// signs, infinities and the longest fixed text.
TEST(DoubleDigitsTest, ArePrintfsDigitsInFixedAndScientificForm) {
  const double values[] = {0.0,
                           -0.0,
                           0.0005,
                           0.0015,
                           2.675,
                           1.005,
                           9.9995,
                           0.125,
                           -0.47,
                           1e-300,
                           5e-324,
                           1.5e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double value : values) {
    for (int precision : {0, 1, 2, 3, 15, 17}) {
      EXPECT_EQ(written(value, std::chars_format::fixed, precision),
                printed("%.*f", precision, value))
          << value << " fixed " << precision;
      EXPECT_EQ(written(value, std::chars_format::scientific, precision),
                printed("%.*e", precision, value))
          << value << " scientific " << precision;
    }
  }
}

}  // namespace
}  // namespace korvid
