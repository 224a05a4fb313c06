// korvid-matrix evaluate.
#include <gtest/gtest.h>

#include "matrix/database_text.h"
#include "matrix_fixture.h"

namespace korvid {
namespace {

// Builds a data base in memory with species and tests numbered from 1, as percent.set is given
// them, while the vectors count from 0. It needs at least one row, since the number of tests comes
// from the first, and rows of equal length. Called inside a larger expression, the returned
// pointer lives until that whole expression ends, so it outlasts the evaluateMatrix call it feeds.
std::unique_ptr<ReferenceDatabase> databaseOf(const std::vector<std::vector<int16_t>>& percent) {
  auto database = std::make_unique<ReferenceDatabase>();
  database->group =
      GroupRow{"EVAORG.DAT", "EVATES.DAT", "EVAIDAT.DAT", static_cast<int16_t>(percent.size()),
               static_cast<int16_t>(percent.front().size())};
  for (std::size_t s = 0; s < percent.size(); ++s)
    for (std::size_t t = 0; t < percent[s].size(); ++t)
      database->percent.set(static_cast<int>(s) + 1, static_cast<int>(t) + 1, percent[s][t]);
  return database;
}

TEST(EvaluateMatrixTest, EachSpeciesMedianPatternIsScoredAsAnIsolate) {
  MatrixEvaluation evaluation =
      evaluateMatrix(databaseOf({{99, 1, 1, 49}, {1, 99, 50, 1}, {1, 1, 99, 1}})->percentView());
  ASSERT_EQ(evaluation.species.size(), 3u);
  EXPECT_EQ(evaluation.species[0].pattern, "+---");  // 49 counts as negative
  EXPECT_EQ(evaluation.species[1].pattern, "-++-");  // 50 as positive
  EXPECT_EQ(evaluation.species[2].pattern, "--+-");
  // Each species fits its own pattern best, so its score and the score of the species identified
  // are the same number.
  for (const SelfIdentification& entry : evaluation.species) {
    EXPECT_EQ(entry.failure, "");
    EXPECT_EQ(entry.identifiedAs, entry.species);
    EXPECT_EQ(entry.rank, 1);
    EXPECT_EQ(entry.score, entry.identifiedScore);
  }
  // Every pair has a test 98 points apart, for instance test 2 with 99 and 1 for species 2 and 3,
  // so none is listed.
  EXPECT_TRUE(evaluation.pairs.empty());
}

TEST(EvaluateMatrixTest, ATieForFirstDoesNotIdentifyASpeciesOutscoredDoesNot) {
  // Species 1 and 2 alike: equal scores keep species order and share rank 1,
  // but neither pattern tells the two apart.
  MatrixEvaluation twins =
      evaluateMatrix(databaseOf({{90, 10}, {90, 10}, {10, 90}})->percentView());
  // On the pattern "+-" both twins have 90 * 90 = 8100 against 10 * 10 = 100 for species 3. The
  // lower number is listed first, so species 2's pattern is identified as species 1 although its
  // own rank is 1 too.
  EXPECT_EQ(twins.species[0].identifiedAs, 1);
  EXPECT_EQ(twins.species[1].identifiedAs, 1);
  EXPECT_EQ(twins.species[1].rank, 1);
  EXPECT_EQ(twins.species[1].score, twins.species[1].identifiedScore);
  // Each twin names the other here, while 0, as for species 3 below, means that nobody shares
  // first place. Rank 1 therefore does not by itself make firstAlone() true.
  EXPECT_EQ(twins.species[0].tiedWith, 2);
  EXPECT_EQ(twins.species[1].tiedWith, 1);
  EXPECT_FALSE(twins.species[0].firstAlone());
  EXPECT_FALSE(twins.species[1].firstAlone());
  EXPECT_TRUE(twins.species[2].firstAlone());
  EXPECT_EQ(twins.species[2].tiedWith, 0);

  // Any number of identical rows: none of them is ranked first alone.
  MatrixEvaluation dozen = evaluateMatrix(
      databaseOf(std::vector<std::vector<int16_t>>(12, {10, 80, 50}))->percentView());
  // Twelve equal rows get 1/12, about 0.083, each. The test leaves open which species tiedWith
  // names and asks only that it names one.
  for (const SelfIdentification& entry : dozen.species) {
    EXPECT_EQ(entry.rank, 1) << entry.species;
    EXPECT_NE(entry.tiedWith, 0) << entry.species;
    EXPECT_FALSE(entry.firstAlone()) << entry.species;
  }

  // Species 1's all-positive pattern fits species 2 far better: 50^8 against
  // 99^8 leaves species 1 below 0.01, no candidate at all.
  MatrixEvaluation outscored = evaluateMatrix(
      databaseOf({std::vector<int16_t>(8, 50), std::vector<int16_t>(8, 99)})->percentView());
  EXPECT_EQ(outscored.species[0].identifiedAs, 2);
  // The share is 50^8 / (50^8 + 99^8), about 0.004. Rank 0 marks a species that is not among the
  // candidates.
  EXPECT_EQ(outscored.species[0].rank, 0);
  // Species 2 has the same all-positive pattern, so both patterns lead to it.
  EXPECT_EQ(outscored.species[1].identifiedAs, 2);
}

TEST(EvaluateMatrixTest, APatternIsAcceptableOnlyAtTheLimitsOfTheVerdict) {
  // Species 1's pattern "++" scores 9801 / 9813 = 0.99878, printed as 0.999
  // but below the acceptance level of 0.999.
  const auto database = databaseOf({{99, 99}, {3, 4}});
  MatrixEvaluation evaluation = evaluateMatrix(database->percentView());
  // This refers into evaluation, which is assigned anew below, so it must not be used after that;
  // the later checks index evaluation.species again.
  const SelfIdentification& first = evaluation.species[0];
  EXPECT_TRUE(first.firstAlone());
  EXPECT_LT(first.score, 0.999f);
  // Ranking first alone and being acceptable are separate questions: 0.99878 wins by far and still
  // misses the level. The comparison has to use the unrounded score.
  EXPECT_EQ(first.verdict, Verdict::notIdentified);
  EXPECT_FALSE(first.acceptable());
  // At a lower level the same pattern is acceptable.
  evaluation = evaluateMatrix(database->percentView(), VerdictLimits{0.99, 3.0});
  // The score 0.99878 now passes 0.99, and a negative deviate is under the maximum of 3.
  EXPECT_EQ(evaluation.species[0].verdict, Verdict::acceptable);
  EXPECT_TRUE(evaluation.species[0].acceptable());
  // A deviate above the maximum makes it atypical: each "+" against 99 lies
  // below the spread of typical members (a negative deviate), so a maximum
  // below it is exceeded.
  evaluation = evaluateMatrix(database->percentView(), VerdictLimits{0.99, -1.5});
  // The score still passes 0.99, so the deviate alone turns the verdict.
  EXPECT_EQ(evaluation.species[0].verdict, Verdict::atypical);
  EXPECT_FALSE(evaluation.species[0].acceptable());
}

TEST(EvaluateMatrixTest, APatternMeetingAPercentageWithoutALogarithmReportsTheProgramsError) {
  // Species 1's pattern is "+" in test 1, where species 2 has 0.
  MatrixEvaluation evaluation = evaluateMatrix(databaseOf({{99, 50}, {0, 50}})->percentView());
  // A search with rfind from position 0 can match only at the start, so the message must begin
  // with this text while its end is left open. The failure is kept with its species and does not
  // stop the evaluation: species 2 still gets a result.
  EXPECT_EQ(evaluation.species[0].failure.rfind(
                "Illegal function call in line 940 of module KORVID2 ", 0),
            0u)
      << evaluation.species[0].failure;
  EXPECT_EQ(evaluation.species[1].failure, "");
  // Species 2's pattern is "-+". A negative result in test 1 counts 100 for species 2 and 1 for
  // species 1, so no logarithm of zero arises here.
  EXPECT_EQ(evaluation.species[1].identifiedAs, 2);
}

TEST(EvaluateMatrixTest, APairIsSeparatedOnlyByADifferenceOfMoreThan60) {
  // The limit itself does not separate: 80 - 20 = 60 keeps the pair on the list, 81 - 20 = 61
  // takes it off. In the last case species 3 lies 69 points from the other two in test 1, so only
  // the equal pair remains.
  struct Case {
    std::vector<std::vector<int16_t>> percent;
    std::vector<std::array<int, 4>> pairs;  // first, second, largest difference, test
  } cases[] = {
      {{{80, 50}, {20, 40}}, {{1, 2, 60, 1}}},
      {{{81, 50}, {20, 40}}, {}},
      {{{20, 50}, {40, 10}}, {{1, 2, 40, 2}}},  // the larger difference, whatever its sign
      {{{30, 30}, {30, 30}, {99, 1}},
       {{1, 2, 0, 1}}},  // equal species: test 1, the first of the largest
  };
  for (const Case& c : cases) {
    MatrixEvaluation evaluation = evaluateMatrix(databaseOf(c.percent)->percentView());
    std::vector<std::array<int, 4>> pairs;
    // Copied into plain arrays so that one comparison covers the number of pairs, their order and
    // the four figures of each.
    for (const InseparablePair& pair : evaluation.pairs)
      pairs.push_back({pair.first, pair.second, pair.largestDifference, pair.test});
    // The first percentage (80, 81, 20 or 30) differs from case to case and so tells which one
    // failed.
    EXPECT_EQ(pairs, c.pairs) << c.percent[0][0];
  }
}

TEST(EvaluateGroupTest, ReportsPatternsSpeciesThatDoNotIdentifyThemselvesAndInseparablePairs) {
  TempDir dir;
  dir.write("TSTORG.DAT", nameFileText({"Alpha", "Beta", "Gamma"}));
  dir.write("TSTTES.DAT", nameFileText({"Gelatin", "Nitrate"}));
  // Alpha and Beta share a row and Gamma reverses it, so one run brings out a tie, an inseparable
  // pair and a score too low to be acceptable.
  dir.write("TSTIDAT.DAT", matrixFileText({{90, 10}, {90, 10}, {10, 90}}));
  ToolRun run = runCommand(
      [&](ToolStreams s) { return evaluateGroup(smallGroup(), DataDirectory(dir.path()), s); });
  EXPECT_EQ(run.status, kToolFindings) << run.err;
  // The whole report is compared, spacing included, so a change of wording or column width must be
  // made here too. Gamma scores 8100 / (8100 + 100 + 100) = 0.976, and the mean difference is (0 +
  // 80 + 80) / 3 = 53.3. Gamma is equally far from both others and names the first of them, Alpha,
  // as nearest.
  EXPECT_EQ(
      run.out,
      "Group T: 3 species, 2 tests\n"
      "\n"
      "Median patterns (+ where P >= 50, - otherwise), each identified as an isolate (a rank "
      "shared by equal scores is marked =):\n"
      "      #  pattern  score  rank  verdict         species\n"
      "      1  +-       0.497    1=  -               Alpha\n"  // 8100 / (8100 + 8100 + 100)
      "      2  +-       0.497    1=  -               Beta\n"
      "      3  -+       0.976     1  not identified  Gamma\n"
      "\n"
      "Median patterns that identify their species: 1 of 3 ranked first alone, 0 of 3 "
      "acceptably (score at least 0.999, standard deviate at most 3).\n"
      "\n"
      "Species whose median pattern does not identify them: 2\n"
      "  1 Alpha: ranked first together with 2 Beta (0.497), which the pattern does not tell "
      "apart\n"
      "  2 Beta: ranked first together with 1 Alpha (0.497), which the pattern does not tell "
      "apart\n"
      "\n"
      "Pairs of species that no test separates by more than 60 points: 1\n"
      "  1 Alpha / 2 Beta: largest difference 0, test 1 \"Gelatin\"\n"
      "\n"
      // Each test: 0, 80 and 80 points between the pairs.
      "Tests by separation value, best first: the mean difference over all 3 pairs of species, and "
      "the pairs "
      "the test separates by more than 60 points:\n"
      "      #   mean  pairs  test\n"
      "      1   53.3      2  Gelatin\n"
      "      2   53.3      2  Nitrate\n"
      "\n"
      "Each species' values 50 (\"not known\"), its nearest neighbour (distance from 0, alike, to "
      "1) and the "
      "tests that separate the two by more than 60 points:\n"
      "  1 Alpha: 0 of 2 not known (0%); nearest 2 Beta, distance 0.000; no test separates them\n"
      "  2 Beta: 0 of 2 not known (0%); nearest 1 Alpha, distance 0.000; no test separates them\n"
      "  3 Gamma: 0 of 2 not known (0%); nearest 1 Alpha, distance 0.800; diagnostic: Gelatin "
      "(10/90), "
      "Nitrate (90/10)\n");
}

// Success takes both conditions at once, so three matrices in turn fail on separation, fail on the
// score and meet both. The runs share one directory: a file written again replaces the earlier
// one, and TSTORG.DAT serves all three.
TEST(EvaluateGroupTest,
     EndsWithSuccessOnlyWhenEverySpeciesIdentifiesItselfAndEveryPairIsSeparated) {
  TempDir dir;
  dir.write("TSTORG.DAT", nameFileText({"Alpha", "Beta", "Gamma"}));
  dir.write("TSTTES.DAT", nameFileText({"Gelatin", "Nitrate"}));
  dir.write("TSTIDAT.DAT", matrixFileText({{99, 1}, {1, 99}, {50, 50}}));
  ToolRun run = runCommand(
      [&](ToolStreams s) { return evaluateGroup(smallGroup(), DataDirectory(dir.path()), s); });
  // The value 50 is 49 points from 99 and from 1.
  EXPECT_EQ(run.status, kToolFindings);  // species 3 is within 60 points of both others
  // Every pair separated, but species 1's pattern scores 9801 / 9901: not
  // acceptable.
  dir.write("TSTIDAT.DAT", matrixFileText({{99, 1}, {1, 99}, {99, 99}}));
  run = runCommand(
      [&](ToolStreams s) { return evaluateGroup(smallGroup(), DataDirectory(dir.path()), s); });
  // 9801 / 9901 is 0.990, short of 0.999. The sum is 9801 + 1 + 99, where the 99 comes from
  // species 3, which agrees with species 1 in test 1 only.
  EXPECT_EQ(run.status, kToolFindings) << run.out;
  // Four tests: each pattern scores 99^4 against at most 99^2 + 1.
  dir.write("TSTTES.DAT", nameFileText({"Gelatin", "Nitrate", "Urease", "Xylose"}));
  // Any two of these rows differ by 98 points in at least two tests, and the three scores lie
  // above 0.9997.
  dir.write("TSTIDAT.DAT", matrixFileText({{99, 99, 1, 1}, {1, 1, 99, 99}, {99, 1, 99, 1}}));
  ToolGroup wider = smallGroup();
  // The count must match the files, which now hold four test names and four values a row; the
  // species count stays 3.
  wider.row.testCount = 4;
  run =
      runCommand([&](ToolStreams s) { return evaluateGroup(wider, DataDirectory(dir.path()), s); });
  EXPECT_EQ(run.status, kToolSuccess) << run.out;
  EXPECT_NE(run.out.find("Every species' median pattern identifies that species."),
            std::string::npos);
  EXPECT_NE(run.out.find("Every two species differ by more than 60 points in some test."),
            std::string::npos);
}

// The bundled plant coryneforms hold two identical rows: evaluate reported
// both species as identifying themselves ("0.500 1") and every median
// pattern as identifying its species.
TEST(EvaluateGroupTest, IdenticalSpeciesOfTheBundledDataDoNotIdentifyThemselves) {
  TempDir dir;
  copyBundledData(dir);
  ToolRun exported = runTool({"export", "4", dir.path().string()});
  const std::string row = ",50,99,1,1,1,50,50,1,99,1,1,99\r\n";
  // The line ends on both sides tie the match to one complete row. These are assertions because
  // the rest of the test means nothing unless the two rows are identical.
  ASSERT_NE(exported.out.find("\r\nC. tritici" + row), std::string::npos) << exported.out;
  ASSERT_NE(exported.out.find("\r\nC. iranicum" + row), std::string::npos) << exported.out;
  ToolRun run = runTool({"evaluate", "4", dir.path().string()});
  EXPECT_EQ(run.status, kToolFindings);
  EXPECT_EQ(run.out.find("Every species' median pattern identifies that species."),
            std::string::npos)
      << run.out;
  // Two equal scores can reach at most one half each, so 0.500 leaves next to nothing for the
  // other ten species. Those ten are the ones ranked first alone.
  for (std::string line :
       {"0.500    1=  -               C. tritici\n", "0.500    1=  -               C. iranicum\n",
        "  10 C. tritici: ranked first together with 12 C. iranicum (0.500)",
        "  12 C. iranicum: ranked first together with 10 C. tritici (0.500)",
        "Median patterns that identify their species: 10 of 12 ranked first alone"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST(EvaluateGroupTest, RefusesAMatrixWithValuesOutside0To100) {
  TempDir dir;
  dir.write("TSTORG.DAT", nameFileText({"Alpha", "Beta", "Gamma"}));
  dir.write("TSTTES.DAT", nameFileText({"Gelatin", "Nitrate"}));
  // One value out of range is enough, here species 3 in test 2; the names and the other values are
  // in order.
  dir.write("TSTIDAT.DAT", matrixFileText({{99, 1}, {1, 99}, {50, 500}}));
  ToolRun run = runCommand(
      [&](ToolStreams s) { return evaluateGroup(smallGroup(), DataDirectory(dir.path()), s); });
  // The status differs from kToolFindings: the matrix is refused, not evaluated and reported on.
  EXPECT_EQ(run.status, kToolCannotRun);
  EXPECT_NE(run.err.find("Group T holds values outside 0..100"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace korvid
