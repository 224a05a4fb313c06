// The rules that compare an isolate's results with a species and two
// species with each other, shared by the report, the missing-test
// evaluation and korvid-matrix.
#include "identify/identification_rules.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "identify_fixture.h"

namespace korvid {
namespace {

TEST(IsDoneTest, OnlyPlusAndMinusAreResultsOfADoneTest) {
  EXPECT_TRUE(isDone('+'));
  EXPECT_TRUE(isDone('-'));
  EXPECT_FALSE(isDone('0'));
  EXPECT_FALSE(isDone(' '));
}

TEST(ConflictingTestsTest, PositiveBelow26AndNegativeAbove75Conflict) {
  ReferenceDatabase database;
  database.group = GroupRow{"X", "Y", "Z", 1, 6};
  const int16_t percent[] = {25, 26, 76, 75, 0, 100};
  const char results[] = {'+', '+', '-', '-', '0', '0'};
  TestResults isolate;
  for (int t = 1; t <= 6; ++t) {
    database.percent.set(1, t, percent[t - 1]);
    isolate.set(t, results[t - 1]);
  }
  std::vector<ConflictingTest> conflicts = conflictingTests(database.percentView(), isolate, 1);
  ASSERT_EQ(conflicts.size(), 2u);
  EXPECT_EQ(conflicts[0].test, 1);
  EXPECT_EQ(conflicts[0].result, '+');
  EXPECT_EQ(conflicts[0].value, 0.25F);
  EXPECT_EQ(conflicts[1].test, 3);
  EXPECT_EQ(conflicts[1].result, '-');
  EXPECT_EQ(conflicts[1].value, 0.76F);
}

TEST(ConflictingTestsTest, ComparesWithTheSpeciesAskedFor) {
  // The same isolate contradicts species 2 where it agrees with species 1.
  auto database = makeDatabase({{90, 10}, {10, 90}});
  TestResults isolate = resultsOf("+-");
  EXPECT_TRUE(conflictingTests(database->percentView(), isolate, 1).empty());
  std::vector<ConflictingTest> conflicts = conflictingTests(database->percentView(), isolate, 2);
  ASSERT_EQ(conflicts.size(), 2u);
  EXPECT_EQ(conflicts[0].value, 0.1F);
  EXPECT_EQ(conflicts[1].value, 0.9F);
}

TEST(SeparatingTestsTest, MoreThanSixtyPointsEitherWayInTestOrder) {
  // First minus second, test by test: 61, -61, 60, -60, 100, -100, 0.
  auto database = makeDatabase({{81, 20, 80, 20, 100, 0, 50}, {20, 81, 20, 80, 0, 100, 50}});
  std::vector<std::pair<int, int>> tests;
  for (const SeparatingTest& test : separatingTests(database->percentView(), 1, 2))
    tests.emplace_back(test.test, test.difference);
  EXPECT_EQ(tests, (std::vector<std::pair<int, int>>{{1, 61}, {2, -61}, {5, 100}, {6, -100}}));

  // Turned round, the signs turn; a species never separates from itself.
  tests.clear();
  for (const SeparatingTest& test : separatingTests(database->percentView(), 2, 1))
    tests.emplace_back(test.test, test.difference);
  EXPECT_EQ(tests, (std::vector<std::pair<int, int>>{{1, -61}, {2, 61}, {5, -100}, {6, 100}}));
  EXPECT_TRUE(separatingTests(database->percentView(), 1, 1).empty());
}

TEST(SeparatesTest, TheBoundItselfDoesNotSeparate) {
  struct Case {
    int difference;
    bool separates;
  } cases[] = {{61, true}, {-61, true}, {60, false}, {-60, false}, {0, false}, {100, true}};
  for (const Case& c : cases) EXPECT_EQ(separates(c.difference), c.separates) << c.difference;
}

}  // namespace
}  // namespace korvid
