#include "matrix/decimal_text.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "platform/double_digits.h"

namespace korvid {
namespace {

void append(std::string& text, double value, std::chars_format format, int precision) {
  char digits[kLongestDoubleDigits];
  const char* end = writeDoubleDigits(digits, value, format, precision);
  text.append(digits, static_cast<std::size_t>(end - digits));
}

// The powers of ten from 10^-4, the smallest exponent printf's "%#.Ng"
// writes in fixed form, to 10^6. Each double of a negative power lies
// above the power itself, so that a double compares with it as with the
// power.
constexpr double kPowersFromMinusFour[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1,
                                           1e2,  1e3,  1e4,  1e5,  1e6};
constexpr int kSmallestFixedExponent = -4;

// The significant digits in a fixed form's text: from its first nonzero digit.
int significantDigits(std::string_view digits, bool& onePowerOfTen) {
  std::size_t first = digits.find_first_of("123456789");
  if (first == digits.npos) return 0;
  int count = 0;
  onePowerOfTen = digits[first] == '1';
  for (std::size_t i = first; i < digits.size(); ++i) {
    if (digits[i] == '.') continue;
    if (i > first && digits[i] != '0') onePowerOfTen = false;
    ++count;
  }
  return count;
}

// appendSignificant for a value that printf writes in fixed form, its
// exponent found by comparison instead of from its scientific digits:
// false, having appended nothing, for the values it leaves to them.
bool appendSignificantFixed(std::string& text, double value, int digits) {
  const double magnitude = std::abs(value);
  if (digits > 6 || !(magnitude >= kPowersFromMinusFour[0]) ||
      !(magnitude < kPowersFromMinusFour[digits - kSmallestFixedExponent]))
    return false;
  int exponent = digits - 1;
  while (magnitude < kPowersFromMinusFour[exponent - kSmallestFixedExponent]) --exponent;
  char fixed[kLongestDoubleDigits];
  int decimals = digits - 1 - exponent;
  char* end = writeDoubleDigits(fixed, value, std::chars_format::fixed, decimals);
  bool onePowerOfTen = false;
  const int written = significantDigits(
      std::string_view(fixed, static_cast<std::size_t>(end - fixed)), onePowerOfTen);
  if (written != digits) {
    // Rounded up to the next power of ten, whose exponent is printf's.
    if (written != digits + 1 || !onePowerOfTen || exponent + 1 >= digits) return false;
    end = writeDoubleDigits(fixed, value, std::chars_format::fixed, --decimals);
  }
  text.append(fixed, static_cast<std::size_t>(end - fixed));
  if (decimals == 0) text += '.';
  return true;
}

}  // namespace

void appendFixed(std::string& text, double value, int decimals) {
  append(text, value, std::chars_format::fixed, decimals);
}

void appendSignificant(std::string& text, double value, int digits) {
  if (!std::isfinite(value)) return append(text, value, std::chars_format::fixed, 0);
  if (appendSignificantFixed(text, value, digits)) return;
  // The exponent printf decides by is that of the value rounded to the
  // digits in scientific form ("9.995" to three digits is "1.00e+01").
  char scientific[kLongestDoubleDigits];
  char* end = writeDoubleDigits(scientific, value, std::chars_format::scientific, digits - 1);
  const char* exponentSign = end;
  while (*--exponentSign != 'e') {
  }
  // The exponent's digits, after its sign, end the text (no terminating 0).
  int exponent = 0;
  std::from_chars(exponentSign + 2, end, exponent);
  if (exponentSign[1] == '-') exponent = -exponent;
  if (exponent < -4 || exponent >= digits) {
    text.append(scientific, static_cast<std::size_t>(exponentSign - scientific));
    if (digits == 1) text += '.';  // "5e+10" as "5.e+10"
    text.append(exponentSign, static_cast<std::size_t>(end - exponentSign));
    return;
  }
  const int decimals = digits - 1 - exponent;
  append(text, value, std::chars_format::fixed, decimals);
  if (decimals == 0) text += '.';
}

void appendWhole(std::string& text, long long value) {
  char digits[24];
  text.append(digits, static_cast<std::size_t>(
                          std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

}  // namespace korvid
