// Numbers as the tool's columns write them, appended to a row being built:
// the digits printf's fixed formats give, without printf's cost of parsing
// a format and going through a stream for every cell.
#ifndef KORVID_MATRIX_DECIMAL_TEXT_H_
#define KORVID_MATRIX_DECIMAL_TEXT_H_

#include <string>

namespace korvid {

// Appends `value` as printf's "%.Nf" writes it, N = decimals (0..17): the
// exact binary value rounded to N decimals, "-" before a negative one (also
// when it rounds to 0), "inf", "-inf" or "nan" where there are no digits.
void appendFixed(std::string& text, double value, int decimals);

// Appends `value` as printf's "%#.Ng" writes it, N = digits (1..17): N
// significant digits, in fixed form for an exponent from -4 to N - 1 and
// otherwise as "d.dde+XX", trailing zeros and the point kept. A value that
// rounds up to 10^N is written with its N digits, "1.00e+03" for 999.5 to
// three, as C has it; glibc's printf writes "1.e+03" there. The tool's
// fractions, at most 1, never meet that.
void appendSignificant(std::string& text, double value, int digits);

// Appends a whole number in decimal.
void appendWhole(std::string& text, long long value);

}  // namespace korvid

#endif  // KORVID_MATRIX_DECIMAL_TEXT_H_
