#include "matrix/decimal_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/double_digits.h"

namespace korvid {
namespace {

void append(std::string& text, double value, std::chars_format format, int precision) {
  char digits[kLongestDoubleDigits];
  const char* end = writeDoubleDigits(digits, value, format, precision);
  text.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

void appendFixed(std::string& text, double value, int decimals) {
  append(text, value, std::chars_format::fixed, decimals);
}

void appendSignificant(std::string& text, double value, int digits) {
  if (!std::isfinite(value)) return append(text, value, std::chars_format::fixed, 0);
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
