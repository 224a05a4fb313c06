#include "platform/double_digits.h"

#include <cstdio>

namespace korvid {

#if defined(__cpp_lib_to_chars)
// std::to_chars writes printf's digits for these formats.
char* writeDoubleDigits(char* digits, double value, std::chars_format format, int precision) {
  return std::to_chars(digits, digits + kLongestDoubleDigits, value, format, precision).ptr;
}
#else
// A library without std::to_chars for doubles (emscripten's libc++, which
// the browser build uses): printf's own formats, which define the digits.
char* writeDoubleDigits(char* digits, double value, std::chars_format format, int precision) {
  const char* pattern = format == std::chars_format::fixed ? "%.*f" : "%.*e";
  char text[kLongestDoubleDigits + 1];  // snprintf's terminating 0 besides
  int length = std::snprintf(text, sizeof text, pattern, precision, value);
  for (int i = 0; i < length; ++i) digits[i] = text[i];
  return digits + length;
}
#endif

}  // namespace korvid
