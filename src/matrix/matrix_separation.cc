// The separation of a group's species by its tests, and the report of it.
#include "matrix/matrix_separation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>

#include "matrix/matrix_commands.h"
#include "platform/cp437.h"
#include "platform/numbering.h"

namespace korvid {
namespace {

// The sign of percentDifference is dropped, so the order in which the two species are given makes
// no difference to the sums and squares built on it.
int pointsApart(const PercentView& matrix, int first, int second, int test) {
  return std::abs(percentDifference(matrix, first, second, test));
}

// The figures printed here are means, shares and distances, none above 100 for percentages of 0 to
// 100, so 32 characters hold them with room to spare.
std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// `number` counts from 1, like the test and species numbers in the two tables; the name is stored
// in code page 437 and the report is UTF-8.
std::string name(const std::vector<std::string>& names, int number) {
  return cp437ToUtf8(numbered(names, number));
}

}  // namespace

std::vector<TestSeparation> testSeparations(const PercentView& matrix) {
  int speciesCount = matrix.speciesCount;
  // Dividing by 2.0 makes this a double for the mean below. Five species give 10 pairs; one
  // species gives 0.
  double pairs = speciesCount * (speciesCount - 1) / 2.0;
  std::vector<TestSeparation> tests;
  for (int test = 1; test <= matrix.testCount; ++test) {
    TestSeparation& separation = tests.emplace_back();
    separation.test = test;
    long total = 0;
    for (int first = 1; first <= speciesCount; ++first)
      for (int second = first + 1; second <= speciesCount; ++second) {
        int points = pointsApart(matrix, first, second, test);
        total += points;
        if (separates(points)) ++separation.separatedPairs;
      }
    // A group of one species has no pair, and the test on `pairs` keeps 0/0 out of the mean and so
    // out of the sort below.
    separation.meanDifference = pairs > 0 ? static_cast<double>(total) / pairs : 0.0;
  }
  std::stable_sort(tests.begin(), tests.end(),
                   [](const TestSeparation& a, const TestSeparation& b) {
                     // Totals are whole points divided by the same `pairs`, so tests with equal
                     // totals have exactly equal means and fall through to the number of pairs.
                     // Tests equal in both keep test order because the sort is stable.
                     if (a.meanDifference != b.meanDifference)
                       return a.meanDifference > b.meanDifference;
                     return a.separatedPairs > b.separatedPairs;
                   });
  return tests;
}

double speciesDistance(const PercentView& matrix, int first, int second) {
  long squares = 0;  // in whole points, exact
  for (int test = 1; test <= matrix.testCount; ++test) {
    long points = pointsApart(matrix, first, second, test);
    squares += points * points;
  }
  // Two tests that differ by 30 and 40 points give squares 900 + 1600 = 2500, mean 1250, root
  // 35.36 points, distance 0.354. The matrix must have at least one test for the mean to exist.
  return std::sqrt(static_cast<double>(squares) / matrix.testCount) / 100.0;
}

std::vector<SpeciesSeparation> speciesSeparations(const PercentView& matrix,
                                                  const std::vector<std::vector<bool>>* notKnown) {
  std::vector<SpeciesSeparation> table;
  for (int species = 1; species <= matrix.speciesCount; ++species) {
    SpeciesSeparation& entry = table.emplace_back();
    entry.species = species;
    for (int test = 1; test <= matrix.testCount; ++test)
      if (notKnown ? (*notKnown)[static_cast<std::size_t>(species - 1)]
                                [static_cast<std::size_t>(test - 1)]
                   : matrix.at(species, test) == kUnknownPercent)
        ++entry.unknownValues;
    for (int other = 1; other <= matrix.speciesCount; ++other) {
      if (other == species) continue;
      double distance = speciesDistance(matrix, species, other);
      // The strict comparison keeps the lower species number when two are equally near; `nearest`
      // being 0 lets the first other species in whatever its distance.
      if (entry.nearest == 0 || distance < entry.distance) {
        entry.nearest = other;
        entry.distance = distance;
      }
    }
    // Species numbers start at 1, so a species without a neighbour must not go on to
    // separatingTests with 0.
    if (entry.nearest == 0) continue;
    std::vector<SeparatingTest> separating = separatingTests(matrix, species, entry.nearest);
    std::stable_sort(separating.begin(), separating.end(),
                     [](const SeparatingTest& a, const SeparatingTest& b) {
                       // The differences are signed, and a test is as useful whichever of the two
                       // species is the more often positive.
                       return std::abs(a.difference) > std::abs(b.difference);
                     });
    for (const SeparatingTest& test : separating) entry.diagnosticTests.push_back(test.test);
  }
  return table;
}

// `percent` supplies the figures and `matrix` the names. Both are looked up by the same species
// and test numbers, so they must describe the same matrix in the same order.
void printSeparationReport(const PercentView& percent, const GroupMatrix& matrix,
                           const std::vector<std::vector<bool>>* notKnown,
                           std::string_view notKnownValues, std::ostream& out) {
  int speciesCount = percent.speciesCount;
  out << "\nTests by separation value, best first: the mean difference over all "
      << counted(static_cast<std::size_t>(speciesCount * (speciesCount - 1) / 2), "pair")
      << " of species, and the pairs the test separates by more than " << kSeparatingDifference
      << " points:\n";
  out << "      #   mean  pairs  test\n";
  for (const TestSeparation& separation : testSeparations(percent))
    out << std::setw(7) << separation.test << std::setw(7) << fixed(separation.meanDifference, 1)
        << std::setw(7) << separation.separatedPairs << "  "
        << name(matrix.testNames, separation.test) << "\n";

  out << "\nEach species' " << notKnownValues
      << ", its nearest neighbour (distance from 0, alike, to 1) and the "
         "tests that separate the two by more than "
      << kSeparatingDifference << " points:\n";
  for (const SpeciesSeparation& entry : speciesSeparations(percent, notKnown)) {
    int tests = percent.testCount;
    // The share is taken of the species' own tests: 3 unknown values of 20 print as "3 of 20 not
    // known (15%)".
    out << "  " << entry.species << " " << name(matrix.speciesNames, entry.species) << ": "
        << entry.unknownValues << " of " << tests << " not known ("
        << fixed(100.0 * entry.unknownValues / tests, 0) << "%)";
    if (entry.nearest == 0) {
      out << "; no other species\n";
      continue;
    }
    out << "; nearest " << entry.nearest << " " << name(matrix.speciesNames, entry.nearest)
        << ", distance " << fixed(entry.distance, 3) << "; ";
    if (entry.diagnosticTests.empty()) out << "no test separates them";
    for (std::size_t k = 0; k < entry.diagnosticTests.size(); ++k) {
      int test = entry.diagnosticTests[k];
      // The pair in brackets is the species' own percentage, then its neighbour's: "(95/5)" is a
      // test mostly positive in the species and mostly negative in the neighbour.
      out << (k == 0 ? "diagnostic: " : ", ") << name(matrix.testNames, test) << " ("
          << percent.at(entry.species, test) << "/" << percent.at(entry.nearest, test) << ")";
    }
    out << "\n";
  }
}

}  // namespace korvid
