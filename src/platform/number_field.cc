#include "platform/number_field.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/double_digits.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

// Digits of |value| scaled by 10^decimals, rounded half up at the first
// dropped digit of its 16-significant-digit decimal expansion.
std::string scaledDigits(double magnitude, int decimals) {
  // printf's "%.15e" text, made by to_chars, which writes the same digits
  // without a format to parse.
  char buffer[kLongestDoubleDigits + 1];
  *writeDoubleDigits(buffer, magnitude, std::chars_format::scientific, 15) = '\0';
  std::string mantissa;
  for (const char* p = buffer; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') mantissa += *p;
  int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  // The first `kept` mantissa digits lie at or above the last decimal place.
  long kept = static_cast<long>(exponent) + 1 + decimals;
  std::string digits;
  bool roundUp = false;
  if (kept < 0) {
    digits = "0";
  } else {
    for (long i = 0; i < kept; ++i)
      digits +=
          i < static_cast<long>(mantissa.size()) ? mantissa[static_cast<std::size_t>(i)] : '0';
    if (kept < static_cast<long>(mantissa.size()))
      roundUp = mantissa[static_cast<std::size_t>(kept)] >= '5';
    if (digits.empty()) digits = "0";
  }
  if (roundUp) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  return digits;
}

// The field's text from the whole part's digits (without a leading 0, none
// for 0) and the decimals' digits: the whole part padded to its places, or
// marked "%" where it needs more, with its sign in front.
void appendField(std::string& text, bool negative, std::string_view whole,
                 std::string_view fraction, int integerPlaces) {
  const int places = static_cast<int>(whole.size()) + (negative ? 1 : 0);
  if (places == 0) {
    text.append(static_cast<std::size_t>(std::max(integerPlaces - 1, 0)), ' ');
    text += '0';
  } else {
    if (places <= integerPlaces)
      text.append(static_cast<std::size_t>(integerPlaces - places), ' ');
    else
      text += '%';
    if (negative) text += '-';
    text += whole;
  }
  if (!fraction.empty()) {
    text += '.';
    text += fraction;
  }
}

// A value of at least 0 with at most kQuickDecimals decimals, scaled by
// 10^decimals exactly (a float's 24 bits times 5^decimals fit a double):
// its rounding is decided by the exact value unless that lies just below a
// half, where its 16-digit expansion may reach the half. Below 2^30 that
// expansion ends more than 10^-6 past the last decimal, so that nothing
// further below the half can reach it. False, having appended nothing,
// where the value is left to the digits of its expansion.
constexpr int kQuickDecimals = 6;
constexpr double kScale[kQuickDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

bool appendQuickField(std::string& text, float value, int integerPlaces, int decimals) {
  if (!(value >= 0) || decimals < 0 || decimals > kQuickDecimals) return false;
  const double scaled = static_cast<double>(value) * kScale[decimals];
  if (!(scaled < 0x1p30)) return false;
  const double whole = std::floor(scaled);
  const double dropped = scaled - whole;
  if (dropped < 0.5 && dropped > 0.5 - 1e-5) return false;
  auto rounded = static_cast<std::uint64_t>(whole) + (dropped >= 0.5 ? 1 : 0);
  char fraction[kQuickDecimals];
  for (int place = decimals - 1; place >= 0; --place, rounded /= 10)
    fraction[place] = static_cast<char>('0' + rounded % 10);
  char digits[12];
  char* end = digits;
  if (rounded != 0) end = std::to_chars(digits, digits + sizeof digits, rounded).ptr;
  appendField(text, false, std::string_view(digits, static_cast<std::size_t>(end - digits)),
              std::string_view(fraction, static_cast<std::size_t>(decimals)), integerPlaces);
  return true;
}

}  // namespace

void appendNumberField(std::string& text, float value, int integerPlaces, int decimals) {
  // An infinity or NaN has no digits to show.
  if (!std::isfinite(value)) throw RunTimeError(ErrorCode::overflow);
  if (appendQuickField(text, value, integerPlaces, decimals)) return;
  double magnitude = std::abs(static_cast<double>(value));
  std::string digits = scaledDigits(magnitude, decimals);
  if (digits.size() < static_cast<std::size_t>(decimals) + 1)
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  std::string fraction = digits.substr(whole.size());
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  const bool negative =
      value < 0 && (!whole.empty() || fraction.find_first_not_of('0') != std::string::npos);
  appendField(text, negative, whole, fraction, integerPlaces);
}

std::string formatNumberField(float value, int integerPlaces, int decimals) {
  std::string text;
  appendNumberField(text, value, integerPlaces, decimals);
  return text;
}

}  // namespace korvid
