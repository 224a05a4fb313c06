#include "platform/number_field.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

}  // namespace

std::string formatNumberField(float value, int integerPlaces, int decimals) {
  // An infinity or NaN has no digits to show.
  if (!std::isfinite(value)) throw RunTimeError(ErrorCode::overflow);
  double magnitude = std::abs(static_cast<double>(value));
  std::string digits = scaledDigits(magnitude, decimals);
  if (digits.size() < static_cast<std::size_t>(decimals) + 1)
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  std::string fraction = digits.substr(whole.size());
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (value < 0 && (!whole.empty() || fraction.find_first_not_of('0') != std::string::npos))
    whole.insert(0, "-");
  std::string text;
  int places = static_cast<int>(whole.size());
  if (places == 0) {
    text = std::string(static_cast<std::size_t>(std::max(integerPlaces - 1, 0)), ' ') + "0";
  } else if (places <= integerPlaces) {
    text = std::string(static_cast<std::size_t>(integerPlaces - places), ' ') + whole;
  } else {
    text = "%" + whole;
  }
  if (decimals > 0) text += "." + fraction;
  return text;
}

}  // namespace korvid
