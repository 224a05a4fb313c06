// How well a group's matrix separates its species, test by test and
// species by species, and where it is blind: the figures of evaluate's
// separation report, computed from the stored percentages P (0..100).
#ifndef KORVID_MATRIX_MATRIX_SEPARATION_H_
#define KORVID_MATRIX_MATRIX_SEPARATION_H_

#include <iosfwd>
#include <string_view>
#include <vector>

#include "database/reference_database.h"
#include "identify/identification_rules.h"
#include "matrix/database_text.h"

namespace korvid {

// One test over all pairs of species: the mean of |P_i - P_k| (0 with
// fewer than two species) and the number of pairs it separates.
struct TestSeparation {
  int test = 0;
  double meanDifference = 0.0;
  int separatedPairs = 0;
};
// Every test, best first: the larger mean, then the more pairs, then test
// order.
std::vector<TestSeparation> testSeparations(const PercentView& matrix);

// The distance of two species: sqrt((1/T) * sum over the tests of
// (p_a - p_b)^2), p = P / 100; 0 for equal rows, 1 for opposite 0/100 rows.
double speciesDistance(const PercentView& matrix, int first, int second);

// One species against its nearest neighbour (the other species at the
// smallest distance, the first in species order where equal; 0 for a group
// of one species): the tests that separate the two, largest difference
// first (tests in their order where equal), and the number of the species'
// values that are 50.
struct SpeciesSeparation {
  int species = 0;
  int unknownValues = 0;
  int nearest = 0;
  double distance = 0.0;
  std::vector<int> diagnosticTests;
};
// `notKnown` ([s - 1][t - 1]), when given, says which values are not known
// (a matrix file's "?"); otherwise every 50 is taken as not known, as a
// group's data base holds them.
std::vector<SpeciesSeparation> speciesSeparations(
    const PercentView& matrix, const std::vector<std::vector<bool>>* notKnown = nullptr);

// The two tables of the separation report, under their headings; the
// second counts the values `notKnown` gives (or every 50), which
// `notKnownValues` names in its heading, e.g. "values \"?\" (not known)".
void printSeparationReport(const PercentView& percent, const GroupMatrix& matrix,
                           const std::vector<std::vector<bool>>* notKnown,
                           std::string_view notKnownValues, std::ostream& out);

// The heading's name of the values counted when every 50 is taken as not
// known.
inline constexpr std::string_view kFiftiesNotKnown = "values 50 (\"not known\")";

}  // namespace korvid

#endif  // KORVID_MATRIX_MATRIX_SEPARATION_H_
