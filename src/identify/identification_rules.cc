/*
 * Walks the tests of the percent matrix in order and collects those where the isolate's code
 * contradicts one species, or where two species differ enough to be told apart.
 */
#include "identify/identification_rules.h"

#include <string_view>

namespace korvid {

std::vector<ConflictingTest> conflictingTests(const PercentView& matrix, const TestResults& results,
                                              int species) {
  std::vector<ConflictingTest> conflicts;
  findConflictingTests(matrix, results, species, conflicts);
  return conflicts;
}

void findConflictingTests(const PercentView& matrix, const TestResults& results, int species,
                          std::vector<ConflictingTest>& conflicts) {
  // Drops earlier contents, so a caller can pass the same vector again and again.
  conflicts.clear();
  const int16_t* row = matrix.row(species);
  const std::string_view codes = results.codes();
  // Counts from 0 for codes and row, while the stored test number starts at 1; codes must cover
  // testCount entries.
  for (std::size_t test = 0; test < static_cast<std::size_t>(matrix.testCount); ++test) {
    if (conflictsWithBestSpecies(codes[test], row[test]))
      conflicts.push_back(
          {static_cast<int>(test) + 1, codes[test], static_cast<float>(row[test]) / 100.0F});
  }
}

int percentDifference(const PercentView& matrix, int first, int second, int test) {
  return matrix.at(first, test) - matrix.at(second, test);
}

std::vector<SeparatingTest> separatingTests(const PercentView& matrix, int first, int second) {
  std::vector<SeparatingTest> tests;
  for (int test = 1; test <= matrix.testCount; ++test) {
    // The sign is kept: 90 against 10 gives 80, and with the species swapped -80.
    const int difference = percentDifference(matrix, first, second, test);
    if (separates(difference)) tests.push_back({test, difference});
  }
  return tests;
}

}  // namespace korvid
