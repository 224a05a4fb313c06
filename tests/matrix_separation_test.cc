// The separation of a matrix's species by its tests, on small matrices
// whose figures are worked out by hand in the comments.
#include "matrix/matrix_separation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "identify_fixture.h"

namespace korvid {
namespace {

TEST(TestSeparationsTest, MeanDifferenceOverAllPairsAndPairsSeparatedBestFirst) {
  // Per test the species' values and the differences of the pairs 1-2,
  // 1-3, 2-3: T1 (90, 10, 50): 80, 40, 40; T2 (50, 50, 50): nothing;
  // T3 (10, 90, 100): 80, 90, 10; T4 (0, 80, 80): 80, 80, 0; T5 as T1.
  auto database = makeDatabase({{90, 50, 10, 0, 90}, {10, 50, 90, 80, 10}, {50, 50, 100, 80, 50}});
  std::vector<std::tuple<int, double, int>> tests;
  for (const TestSeparation& separation : testSeparations(database->percentView()))
    tests.emplace_back(separation.test, separation.meanDifference, separation.separatedPairs);
  // Equal means: the more pairs first, then test order.
  EXPECT_EQ(
      tests,
      (std::vector<std::tuple<int, double, int>>{
          {3, 60.0, 2}, {4, 160.0 / 3, 2}, {1, 160.0 / 3, 1}, {5, 160.0 / 3, 1}, {2, 0.0, 0}}));

  // A difference of exactly 60 separates nothing; one species, no pair.
  EXPECT_EQ(testSeparations(makeDatabase({{80}, {20}})->percentView()).front().separatedPairs, 0);
  EXPECT_EQ(testSeparations(makeDatabase({{81}, {20}})->percentView()).front().separatedPairs, 1);
  TestSeparation alone = testSeparations(makeDatabase({{80}})->percentView()).front();
  EXPECT_EQ(alone.meanDifference, 0.0);
  EXPECT_EQ(alone.separatedPairs, 0);
}

TEST(SpeciesDistanceTest, RootMeanSquareOfTheDifferencesAsFractions) {
  auto database = makeDatabase({{0, 100, 30}, {100, 0, 70}, {0, 100, 30}});
  EXPECT_EQ(speciesDistance(database->percentView(), 1, 3), 0.0);
  EXPECT_DOUBLE_EQ(speciesDistance(database->percentView(), 1, 2),
                   std::sqrt((1.0 + 1.0 + 0.16) / 3));
  EXPECT_EQ(speciesDistance(makeDatabase({{0, 100}, {100, 0}})->percentView(), 1, 2), 1.0);
}

TEST(SpeciesSeparationsTest, EachSpeciesAgainstItsNearestNeighbour) {
  // Differences from A (90, 10, 50, 50): B and D (90, 10, 60, 0) 0, 0, 10,
  // 50, distance sqrt(2600 / 4) / 100; C (10, 100, 50, 100) 80, 90, 0, 50,
  // sqrt(17000 / 4) / 100; B and C 80, 90, 10, 100, farther.
  auto database =
      makeDatabase({{90, 10, 50, 50}, {90, 10, 60, 0}, {10, 100, 50, 100}, {90, 10, 60, 0}});
  struct Expected {
    int unknown, nearest;
    double distance;
    std::vector<int> tests;
  } expected[] = {
      {2, 2, std::sqrt(650.0) / 100, {}},       // B and D alike: the first
      {0, 4, 0.0, {}},                          // B's twin D
      {1, 1, std::sqrt(4250.0) / 100, {2, 1}},  // 90 points before 80; 50 is no separation
      {0, 2, 0.0, {}},
  };
  std::vector<SpeciesSeparation> table = speciesSeparations(database->percentView());
  ASSERT_EQ(table.size(), 4u);
  for (std::size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(s + 1);
    EXPECT_EQ(table[s].species, static_cast<int>(s + 1));
    EXPECT_EQ(table[s].unknownValues, expected[s].unknown);
    EXPECT_EQ(table[s].nearest, expected[s].nearest);
    EXPECT_DOUBLE_EQ(table[s].distance, expected[s].distance);
    EXPECT_EQ(table[s].diagnosticTests, expected[s].tests);
  }
  EXPECT_EQ(speciesSeparations(makeDatabase({{50, 50}})->percentView()).front().nearest, 0);

  // Where the values not known are given (a matrix file's "?"), a 50 that
  // strains measured is not counted among them.
  const std::vector<std::vector<bool>> notKnown{{true, false, false}};
  EXPECT_EQ(speciesSeparations(makeDatabase({{50, 50, 1}})->percentView(), &notKnown)
                .front()
                .unknownValues,
            1);
  EXPECT_EQ(speciesSeparations(makeDatabase({{50, 50, 1}})->percentView()).front().unknownValues,
            2);
}

}  // namespace
}  // namespace korvid
