// The rules by which an identification compares, test by test, the
// isolate's results with a species and two species with each other: which
// results contradict a species, and which tests separate two species. The
// diagnosis report, the missing-test evaluation and korvid-matrix all judge
// by these.
#ifndef KORVID_IDENTIFY_IDENTIFICATION_RULES_H_
#define KORVID_IDENTIFY_IDENTIFICATION_RULES_H_

#include <cstdint>
#include <vector>

#include "database/reference_database.h"
#include "identify/test_results.h"

namespace korvid {

// Whether a result code says the test was done: "+" or "-" ("0" is not done).
constexpr bool isDone(char result) { return result == '+' || result == '-'; }

// Whether an isolate's result contradicts a species' percentage P: a "+"
// result when P is below kPositiveConflictBelow, a "-" result when P is
// above kNegativeConflictAbove (the bounds are deliberately not mirror
// images); "0" never does.
inline constexpr int16_t kPositiveConflictBelow = 26;
inline constexpr int16_t kNegativeConflictAbove = 75;
constexpr bool conflictsWithBestSpecies(char result, int16_t percent) {
  // Both sides worked out, no branch between them: the results come in no
  // order a processor could guess.
  return ((result == '+') & (percent < kPositiveConflictBelow)) |
         ((result == '-') & (percent > kNegativeConflictAbove));
}

struct ConflictingTest {
  int test;
  char result;
  float value;  // P / 100, in single precision as the report prints it
};
// The tests, in their order, in which the isolate's result contradicts the
// species.
std::vector<ConflictingTest> conflictingTests(const PercentView& matrix, const TestResults& results,
                                              int species);
// The same into `conflicts`, emptied first, its storage kept.
void findConflictingTests(const PercentView& matrix, const TestResults& results, int species,
                          std::vector<ConflictingTest>& conflicts);

// Percentage points by which two species must differ (more than this, either
// way) for a test to separate them.
inline constexpr int kSeparatingDifference = 60;

// P of `first` minus P of `second` in the test.
int percentDifference(const PercentView& matrix, int first, int second, int test);
// Whether a difference of two species' percentages separates them.
constexpr bool separates(int difference) {
  return difference > kSeparatingDifference || difference < -kSeparatingDifference;
}

struct SeparatingTest {
  int test;
  int difference;  // P of the first species minus P of the second
};
// The tests, in their order, that separate two species, done or not.
std::vector<SeparatingTest> separatingTests(const PercentView& matrix, int first, int second);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_IDENTIFICATION_RULES_H_
