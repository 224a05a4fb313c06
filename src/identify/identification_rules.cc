#include "identify/identification_rules.h"

namespace korvid {

bool conflictsWithBestSpecies(char result, int16_t percent) {
  return (result == '+' && percent < kPositiveConflictBelow) ||
         (result == '-' && percent > kNegativeConflictAbove);
}

std::vector<ConflictingTest> conflictingTests(const PercentView& matrix, const TestResults& results,
                                              int species) {
  std::vector<ConflictingTest> conflicts;
  for (int test = 1; test <= matrix.testCount; ++test) {
    const int16_t percent = matrix.at(species, test);
    const char result = results.at(test);
    if (conflictsWithBestSpecies(result, percent))
      conflicts.push_back({test, result, static_cast<float>(percent) / 100.0F});
  }
  return conflicts;
}

int percentDifference(const PercentView& matrix, int first, int second, int test) {
  return matrix.at(first, test) - matrix.at(second, test);
}

std::vector<SeparatingTest> separatingTests(const PercentView& matrix, int first, int second) {
  std::vector<SeparatingTest> tests;
  for (int test = 1; test <= matrix.testCount; ++test) {
    const int difference = percentDifference(matrix, first, second, test);
    if (separates(difference)) tests.push_back({test, difference});
  }
  return tests;
}

}  // namespace korvid
