// The typicality of an isolate for a species, the verdict on an
// identification, and the tests that would best settle an open one.
#include "matrix/identification_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>

#include "platform/cp437.h"

namespace korvid {
namespace {

bool isDone(char result) { return result == '+' || result == '-'; }

// The likelihoods of the isolate's results for every species, as products
// of fractions: each factor is at least 0.01 unless it is 0, so the product
// of at most 23 stays far within double precision. Test by test over all
// species, each species' factors still multiplied in test order; the
// fraction of each whole percentage is the same double as its division.
std::vector<double> likelihoods(const ReferenceDatabase& database, const TestResults& results) {
  static const std::array<double, 101> kFractions = [] {
    std::array<double, 101> fractions;
    for (int percent = 0; percent <= 100; ++percent) fractions[static_cast<std::size_t>(percent)] = percent / 100.0;
    return fractions;
  }();
  std::vector<double> products(static_cast<std::size_t>(database.speciesCount()), 1.0);
  for (int test = 1; test <= database.testCount(); ++test) {
    char result = results.at(test);
    if (!isDone(result)) continue;
    for (std::size_t s = 0; s < products.size(); ++s) {
      int percent = database.percent.at(static_cast<int>(s) + 1, test);
      int factor = result == '+' ? percent : 100 - percent;
      products[s] *= factor >= 0 && factor <= 100 ? kFractions[static_cast<std::size_t>(factor)] : factor / 100.0;
    }
  }
  return products;
}

std::string formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string deviateText(double deviate) { return std::isinf(deviate) ? "inf" : formatted("%.2f", deviate); }

}  // namespace

Typicality typicality(const ReferenceDatabase& database, const TestResults& results, int species) {
  Typicality typical;
  // The sums are kept in whole numbers of the percentages, exact: with
  // k = P and y = 100x, sum (y - k)^2 = n 10^4 d^2, sum k(100 - k) = n 10^4 E
  // and sum k(100 - k)(100 - 2k)^2 = n^2 10^8 V, so that the deviate is
  // (squares - spread) / sqrt(spreadVariance) and V = 0 is an exact test.
  std::int64_t squares = 0;
  std::int64_t spread = 0;
  std::int64_t spreadVariance = 0;
  for (int test = 1; test <= database.testCount(); ++test) {
    char result = results.at(test);
    if (!isDone(result)) continue;
    std::int64_t k = database.percent.at(species, test);
    std::int64_t y = result == '+' ? 100 : 0;
    ++typical.testsDone;
    typical.modalLikelihoodFraction *= static_cast<double>(y == 100 ? k : 100 - k) / std::max(k, 100 - k);
    squares += (y - k) * (y - k);
    spread += k * (100 - k);
    spreadVariance += k * (100 - k) * (100 - 2 * k) * (100 - 2 * k);
  }
  if (typical.testsDone == 0) return typical;
  typical.distance = std::sqrt(static_cast<double>(squares) / typical.testsDone) / 100.0;
  if (spreadVariance == 0)
    typical.standardDeviate = squares == spread ? 0.0 : std::numeric_limits<double>::infinity();
  else
    typical.standardDeviate =
        static_cast<double>(squares - spread) / std::sqrt(static_cast<double>(spreadVariance));
  return typical;
}

std::string_view verdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::acceptable:
      return "acceptable";
    case Verdict::atypical:
      return "atypical";
    case Verdict::notIdentified:
      break;
  }
  return "not identified";
}

Verdict identificationVerdict(float bestScore, const Typicality& best, const VerdictLimits& limits) {
  if (!best.standardDeviate || bestScore < static_cast<float>(limits.acceptLevel)) return Verdict::notIdentified;
  return *best.standardDeviate <= limits.maxDeviate ? Verdict::acceptable : Verdict::atypical;
}

std::vector<NextTest> testsToDoNext(const ReferenceDatabase& database, const TestResults& results, int most) {
  std::vector<double> likelihoods = korvid::likelihoods(database, results);
  double best = *std::max_element(likelihoods.begin(), likelihoods.end());
  std::vector<NextTest> tests;
  if (best == 0.0) return tests;  // every species contradicted by a 0 or a 100

  std::vector<int> top;
  double total = 0.0;
  for (int species = 1; species <= database.speciesCount(); ++species) {
    double value = likelihoods[static_cast<std::size_t>(species - 1)];
    if (value * 100.0 >= best) {
      top.push_back(species);
      total += value;
    }
  }
  for (int test = 1; test <= database.testCount(); ++test) {
    if (isDone(results.at(test))) continue;
    double positive = 0.0;  // q
    for (int species : top)
      positive += likelihoods[static_cast<std::size_t>(species - 1)] / total * database.percent.at(species, test) / 100.0;
    double change = 0.0;
    for (int species : top)
      change += likelihoods[static_cast<std::size_t>(species - 1)] / total *
                std::abs(database.percent.at(species, test) / 100.0 - positive);
    // Rounded to 12 decimals, so that equal percentages give exactly equal
    // changes (0 where all are equal) whatever the order of the additions.
    change = std::round(change * 2.0 * 1e12) / 1e12;
    if (change > 0.0) tests.push_back({test, change});
  }
  std::stable_sort(tests.begin(), tests.end(),
                   [](const NextTest& a, const NextTest& b) { return a.expectedChange > b.expectedChange; });
  if (tests.size() > static_cast<std::size_t>(most)) tests.resize(static_cast<std::size_t>(most));
  return tests;
}

std::vector<std::string> statisticsColumns(const ReferenceDatabase& database, const TestResults& results,
                                           const CandidateList& candidates, int rank, const VerdictLimits& limits,
                                           const std::vector<std::string>& testNames) {
  std::vector<std::string> columns(std::size(kStatisticsHeadings));
  Verdict verdict = Verdict::notIdentified;
  if (rank > 0) {
    Typicality typical = typicality(database, results, candidates.species(rank));
    if (typical.testsDone > 0) {  // with no test done, none of the figures says anything
      columns[0] = formatted("%#.3g", typical.modalLikelihoodFraction);
      columns[1] = formatted("%.3f", *typical.distance);
      columns[2] = deviateText(*typical.standardDeviate);
    }
    if (rank > 1) return columns;
    verdict = identificationVerdict(candidates.score(1), typical, limits);
  }
  columns[3] = verdictText(verdict);
  if (verdict != Verdict::notIdentified) return columns;
  for (const NextTest& next : testsToDoNext(database, results)) {
    if (!columns[4].empty()) columns[4] += "; ";
    columns[4] += cp437ToUtf8(testNames[static_cast<std::size_t>(next.test - 1)]) + " " +
                  formatted("%.3f", next.expectedChange);
  }
  return columns;
}

}  // namespace korvid
