#include "platform/double_digits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace korvid {
namespace {

// 10^k, exact in double, for the fixed forms worked out in whole numbers.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr int kMostQuickDecimals = 9;

// The fixed form of a value whose digits follow from the double product
// |value| * 10^decimals, written at `digits`: the product is taken below
// 2^30, where its rounding (at most 2^-24) cannot carry it across a half,
// unless it lies within 10^-6 of one. Null where the product does not tell:
// a half too near, too many digits, no digits at all.
char* writeQuickFixed(char* digits, double value, int decimals) {
  if (decimals < 0 || decimals > kMostQuickDecimals) return nullptr;
  const double scaled = std::abs(value) * kPowersOfTen[decimals];
  if (!(scaled < 0x1p30)) return nullptr;  // NaN and the infinities too
  const double whole = std::floor(scaled);
  const double dropped = scaled - whole;  // exact
  if (std::abs(dropped - 0.5) < 1e-6) return nullptr;
  auto rounded = static_cast<std::uint64_t>(whole) + (dropped > 0.5 ? 1 : 0);
  if (std::signbit(value)) *digits++ = '-';
  // The decimals from the right, then the whole part's digits.
  char reversed[24];
  int length = 0;
  for (int place = 0; place < decimals; ++place, rounded /= 10)
    reversed[length++] = static_cast<char>('0' + rounded % 10);
  if (decimals > 0) reversed[length++] = '.';
  do {
    reversed[length++] = static_cast<char>('0' + rounded % 10);
    rounded /= 10;
  } while (rounded != 0);
  while (length > 0) *digits++ = reversed[--length];
  return digits;
}

}  // namespace

#if defined(__cpp_lib_to_chars)
// std::to_chars writes printf's digits for these formats.
char* writeDoubleDigits(char* digits, double value, std::chars_format format, int precision) {
  if (format == std::chars_format::fixed)
    if (char* end = writeQuickFixed(digits, value, precision)) return end;
  return std::to_chars(digits, digits + kLongestDoubleDigits, value, format, precision).ptr;
}
#else
// A library without std::to_chars for doubles (emscripten's libc++, which
// the browser build uses): printf's own formats, which define the digits.
char* writeDoubleDigits(char* digits, double value, std::chars_format format, int precision) {
  if (format == std::chars_format::fixed)
    if (char* end = writeQuickFixed(digits, value, precision)) return end;
  const char* pattern = format == std::chars_format::fixed ? "%.*f" : "%.*e";
  char text[kLongestDoubleDigits + 1];  // snprintf's terminating 0 besides
  int length = std::snprintf(text, sizeof text, pattern, precision, value);
  for (int i = 0; i < length; ++i) digits[i] = text[i];
  return digits + length;
}
#endif

}  // namespace korvid
