// How well an identified isolate fits its species beyond the score: the
// score ranks the species, these figures say whether the isolate is a
// typical member of the best one, and which tests not done would best
// settle an identification that the score leaves open.
//
// All figures are computed in double precision from the stored percentages
// P (0..100, as the tool admits them), over the tests with a result "+" or
// "-". None takes a logarithm: a percentage of 0 or 100 enters as the
// factor 0 or 1 of a product, or as an exact integer in a sum.
#ifndef KORVID_MATRIX_IDENTIFICATION_STATISTICS_H_
#define KORVID_MATRIX_IDENTIFICATION_STATISTICS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/reference_database.h"
#include "identify/test_results.h"

namespace korvid {

// How typical the isolate's results are of one species; n is the number of
// tests done and p = P / 100.
struct Typicality {
  int testsDone = 0;
  // The isolate's likelihood divided by that of the species' most typical
  // member: the product over the tests done of p (for "+") or 1 - p (for
  // "-") over the larger of p and 1 - p. 1 when no test is done; 0 when a
  // result contradicts a 0 or a 100.
  double modalLikelihoodFraction = 1.0;
  // d = sqrt((1/n) * sum (x - p)^2), x = 1 for "+" and 0 for "-"; none
  // when no test is done.
  std::optional<double> distance;
  // (d^2 - E) / sqrt(V), E = (1/n) sum p(1-p), V = (1/n^2) sum p(1-p)(1-2p)^2:
  // d^2 measured in standard deviations of d^2 over the species' members.
  // Where V is 0 (every test done at 0, 50 or 100) every member has d^2 = E:
  // the deviate is 0 when the isolate's d^2 is E too, +infinity otherwise.
  // None when no test is done.
  std::optional<double> standardDeviate;
};
Typicality typicality(const PercentView& matrix, const TestResults& results, int species);

// The limits of an acceptable identification.
struct VerdictLimits {
  double acceptLevel = 0.999;  // the best species' score at least this
  double maxDeviate = 3.0;     // its standard deviate at most this
};

enum class Verdict { acceptable, atypical, notIdentified };
// "acceptable", "atypical", "not identified".
std::string_view verdictText(Verdict verdict);

// Acceptable: the best species' score (single precision, compared with the
// level as the program compares its own thresholds) is at least the level
// and its deviate at most the maximum. Atypical: the score is acceptable but
// the deviate is not. Not identified: the score is below the level, or no
// test was done.
Verdict identificationVerdict(float bestScore, const Typicality& best, const VerdictLimits& limits);

// A test not done and the expected change its result would make to the
// scores of the top candidates: the species whose likelihood is at least
// 1/100 of the best one's, their scores taken relative to each other (w).
// Of a test with percentages p_i, "+" comes with probability
// q = sum w_i p_i and moves the scores to w_i p_i / q, "-" to
// w_i (1 - p_i) / (1 - q); the expected sum of the absolute changes is
// 2 * sum w_i |p_i - q|, from 0 (the result changes nothing) to 1.
struct NextTest {
  int test = 0;
  double expectedChange = 0.0;
};
// The most tests to do next that a row names.
inline constexpr int kMostTestsToDoNext = 5;
// The tests not done whose expected change is above 0, largest first (tests
// in their order where equal), at most `most` of them. `speciesScores` are
// every species' scores as scoreSpecies left them for these results
// (SpeciesScores::normalised): only the species whose score comes near
// 1/100 of the best one's have their likelihoods taken.
std::vector<NextTest> testsToDoNext(const PercentView& matrix, const TestResults& results,
                                    std::span<const float> speciesScores,
                                    int most = kMostTestsToDoNext);

// What the tests to do next are worked out in: kept by the caller from
// isolate to isolate, so that once it has held the largest top nothing is
// allocated for them.
struct NextTestsWork {
  int marginTests = 0;  // the test count of the shortlist's margin
  double margin = 0.0;
  std::vector<int> shortlist;  // the species that may be in the top, in order
  std::vector<const int16_t*> rows;
  std::vector<std::pair<std::size_t, const double*>> done;  // each test done, its factors
  std::vector<double> likelihoods;
  std::vector<const int16_t*> topRows;  // the top's, in species order
  std::vector<double> weights;
  std::vector<NextTest> tests;
};

// --- The figures as columns of identify's output -----------------------------

// The figures of one row of identify's output, each as its text.
struct StatisticsCells {
  std::string modalLikelihoodFraction;
  std::string taxonomicDistance;
  std::string standardDeviate;
  std::string verdict;
  std::string testsToDoNext;
  NextTestsWork nextTestsWork;  // the cells' working space, kept with them
};

// The columns after identify's own, in their order: heading and cell, and
// whether the cell is plain: a number ("inf" among them) or the verdict's
// words, which a spreadsheet reads as written, so that the cell needs
// neither quotes nor an apostrophe and is written as it is.
struct StatisticsColumn {
  std::string_view heading;
  std::string StatisticsCells::*cell;
  bool plain;
};
inline constexpr StatisticsColumn kStatisticsColumns[] = {
    {"modal likelihood fraction", &StatisticsCells::modalLikelihoodFraction, true},
    {"taxonomic distance", &StatisticsCells::taxonomicDistance, true},
    {"standard deviate", &StatisticsCells::standardDeviate, true},
    {"verdict", &StatisticsCells::verdict, true},
    {"tests to do next", &StatisticsCells::testsToDoNext, false},  // the group's test names
};

// The cells of the candidate in row `rank` of the isolate's list and
// species scores (rank 0: the row of an isolate without candidates): the fraction (three
// significant digits), the distance (three decimals) and the deviate (two
// decimals, "inf" for +infinity), empty where not defined; in the row of
// rank 1 or 0 also the verdict and, when not identified, the tests to do
// next, each as its name (`utf8Tests`, the group's test names in UTF-8) and its
// expected change to three decimals ("Urease 0.800; Gelatin 0.600").
// The cells are emptied first, their storage and working space kept for
// the next row.
void fillStatisticsCells(const PercentView& matrix, const TestResults& results,
                         const CandidateList& candidates, std::span<const float> speciesScores,
                         int rank, const VerdictLimits& limits,
                         const std::vector<std::string>& utf8Tests, StatisticsCells& cells);

}  // namespace korvid

#endif  // KORVID_MATRIX_IDENTIFICATION_STATISTICS_H_
