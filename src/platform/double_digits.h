// A double's digits in printf's fixed ("%.*f") or scientific ("%.*e") form,
// without printf's cost of parsing a format for every number.
#ifndef KORVID_PLATFORM_DOUBLE_DIGITS_H_
#define KORVID_PLATFORM_DOUBLE_DIGITS_H_

#include <charconv>
#include <cstddef>

namespace korvid {

// The longest text written: any double in fixed form with up to 17 decimals
// (309 digits before the point), or in scientific form.
inline constexpr std::size_t kLongestDoubleDigits = 340;

// Writes the digits at `digits` (room for kLongestDoubleDigits, no
// terminating 0) and returns their end.
char* writeDoubleDigits(char* digits, double value, std::chars_format format, int precision);

}  // namespace korvid

#endif  // KORVID_PLATFORM_DOUBLE_DIGITS_H_
