// e^x for single-precision scores, eight at a time: each result is the float
// nearest to the double that std::exp gives for the score, as the scoring's
// arithmetic requires, at a fraction of the cost of one call per score.
#ifndef KORVID_IDENTIFY_EXPONENTIALS_H_
#define KORVID_IDENTIFY_EXPONENTIALS_H_

#include <span>

namespace korvid {

// powers[i] = (float) std::exp((double) exponents[i]) for every i; the two
// spans have the same size, and may be the same.
void singlePrecisionExponentials(std::span<const float> exponents, std::span<float> powers);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_EXPONENTIALS_H_
