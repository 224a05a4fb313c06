// The text of a number in a "#.###"-style field, as the print layer's
// formatted output writes it and korvid-matrix writes its figures.
#ifndef KORVID_PLATFORM_NUMBER_FIELD_H_
#define KORVID_PLATFORM_NUMBER_FIELD_H_

#include <string>

namespace korvid {

// The formatted text of a value in a number field with `integerPlaces` and
// `decimals`: half-up rounding of the value's 16-digit decimal expansion,
// "%" in front when the integer part needs more places, a "-" in front of a
// negative value (which the program never prints). "Overflow" for an
// infinity or NaN.
std::string formatNumberField(float value, int integerPlaces, int decimals);
// The same text appended to `text`, which an "Overflow" leaves as it was.
void appendNumberField(std::string& text, float value, int integerPlaces, int decimals);

}  // namespace korvid

#endif  // KORVID_PLATFORM_NUMBER_FIELD_H_
