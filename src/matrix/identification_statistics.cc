// The typicality of an isolate for a species, the verdict on an
// identification, and the tests that would best settle an open one.
#include "matrix/identification_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "database/kept_for_matrix.h"
#include "database/numbering.h"
#include "identify/identification_rules.h"
#include "identify/packed_variants.h"
#include "matrix/decimal_text.h"

namespace korvid {
namespace {

// The likelihoods of the isolate's results for every species, as products
// of fractions: each factor is at least 0.01 unless it is 0, so the product
// of at most kLargestMatrixTests stays within double precision. The
// fractions P / 100 and (100 - P) / 100 are kept per matrix, test by test in
// species order, so that each test done multiplies every species' product
// at once, eight species at a time; each product still takes its factors in
// test order.

struct FractionColumns {
  std::size_t paddedSpecies = 0;
  // Column (test - 1) * 2, "+", and (test - 1) * 2 + 1, "-", hold species s
  // at column * paddedSpecies + s - 1; 1 beyond the species.
  PackedColumn<double> fractions;
  std::size_t offset(int test, char result) const {
    return (static_cast<std::size_t>(test - 1) * 2 + (result == '+' ? 0 : 1)) * paddedSpecies;
  }
  const double* column(int test, char result) const {
    return fractions.data() + offset(test, result);
  }
};

double fraction(int percent, char result) {
  return (result == '+' ? percent : 100 - percent) / 100.0;
}

void makeFractionColumns(const PercentView& matrix, FractionColumns& columns) {
  columns.paddedSpecies = static_cast<std::size_t>(paddedSpecies(matrix.speciesCount));
  columns.fractions.assign(static_cast<std::size_t>(matrix.testCount) * 2 * columns.paddedSpecies,
                           1.0);
  for (int test = 1; test <= matrix.testCount; ++test) {
    for (char result : {'+', '-'}) {
      double* column = columns.fractions.data() + columns.offset(test, result);
      for (int species = 1; species <= matrix.speciesCount; ++species)
        column[species - 1] = fraction(matrix.at(species, test), result);
    }
  }
}

KORVID_PACKED_CLONES void multiplyLanes(double* products, const double* factors,
                                        std::size_t padded) {
  for (std::size_t first = 0; first < padded; first += kLanes) {
    DoubleLanes product;
    DoubleLanes factor;
    std::memcpy(&product, products + first, sizeof product);
    std::memcpy(&factor, factors + first, sizeof factor);
    product *= factor;
    std::memcpy(products + first, &product, sizeof product);
  }
}

// A view's replaced row is not in the kept columns: its species' product is
// taken here, with the same factors in the same order.
std::vector<double> likelihoods(const PercentView& matrix, const TestResults& results) {
  const FractionColumns& fractions = keptForMatrix(matrix, makeFractionColumns);
  std::vector<double> products(fractions.paddedSpecies, 1.0);
  for (int test = 1; test <= matrix.testCount; ++test) {
    char result = results.at(test);
    if (!isDone(result)) continue;
    multiplyLanes(products.data(), fractions.column(test, result), fractions.paddedSpecies);
  }
  products.resize(static_cast<std::size_t>(matrix.speciesCount));
  if (const int replaced = matrix.replacedSpecies; replaced != 0) {
    double& product = numbered(products, replaced);
    product = 1.0;
    for (int test = 1; test <= matrix.testCount; ++test) {
      if (isDone(results.at(test)))
        product *= fraction(matrix.at(replaced, test), results.at(test));
    }
  }
  return products;
}

// A likelihood as the whole number it is a fraction of: the product of the
// percentages (P for "+", 100 - P for "-") over the tests done, exact; the
// likelihoods in double are these over 100^n. Each factor is below 2^7, and
// the limbs hold one factor more than there can be tests.
class PercentProduct {
 public:
  PercentProduct(const PercentView& matrix, const TestResults& results, int species) {
    for (int test = 1; test <= matrix.testCount; ++test) {
      const char result = results.at(test);
      if (!isDone(result)) continue;
      const int percent = matrix.at(species, test);
      multiplyBy(static_cast<std::uint32_t>(result == '+' ? percent : 100 - percent));
    }
  }

  void multiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }

  friend bool operator>=(const PercentProduct& a, const PercentProduct& b) {
    return !std::lexicographical_compare(a.limbs_.rbegin(), a.limbs_.rend(), b.limbs_.rbegin(),
                                         b.limbs_.rend());
  }

 private:
  static constexpr int kLimbs = ((kLargestMatrixTests + 1) * 7 + 31) / 32;
  std::array<std::uint32_t, kLimbs> limbs_{};  // least significant first
};

// The likelihoods in double carry the rounding of each factor and each
// product, well below this share of their value; likelihoods further apart
// than that are told apart by their doubles, nearer ones by their exact
// products.
constexpr double kLikelihoodRounding = 1e-12;

bool nearlyEqual(double a, double b) {
  return std::abs(a - b) <= kLikelihoodRounding * std::max(a, b);
}

}  // namespace

Typicality typicality(const PercentView& matrix, const TestResults& results, int species) {
  Typicality typical;
  // The sums are kept in whole numbers of the percentages, exact: with
  // k = P and y = 100x, sum (y - k)^2 = n 10^4 d^2, sum k(100 - k) = n 10^4 E
  // and sum k(100 - k)(100 - 2k)^2 = n^2 10^8 V, so that the deviate is
  // (squares - spread) / sqrt(spreadVariance) and V = 0 is an exact test.
  std::int64_t squares = 0;
  std::int64_t spread = 0;
  std::int64_t spreadVariance = 0;
  for (int test = 1; test <= matrix.testCount; ++test) {
    char result = results.at(test);
    if (!isDone(result)) continue;
    std::int64_t k = matrix.at(species, test);
    std::int64_t y = result == '+' ? 100 : 0;
    ++typical.testsDone;
    typical.modalLikelihoodFraction *=
        static_cast<double>(y == 100 ? k : 100 - k) / std::max(k, 100 - k);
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
    case Verdict::acceptable: return "acceptable";
    case Verdict::atypical: return "atypical";
    case Verdict::notIdentified: break;
  }
  return "not identified";
}

Verdict identificationVerdict(float bestScore, const Typicality& best,
                              const VerdictLimits& limits) {
  if (!best.standardDeviate || bestScore < static_cast<float>(limits.acceptLevel))
    return Verdict::notIdentified;
  return *best.standardDeviate <= limits.maxDeviate ? Verdict::acceptable : Verdict::atypical;
}

std::vector<NextTest> testsToDoNext(const PercentView& matrix, const TestResults& results,
                                    int most) {
  std::vector<double> likelihoods = korvid::likelihoods(matrix, results);
  const int bestSpecies = static_cast<int>(
      std::max_element(likelihoods.begin(), likelihoods.end()) - likelihoods.begin() + 1);
  const double best = numbered(likelihoods, bestSpecies);
  std::vector<NextTest> tests;
  if (best == 0.0) return tests;  // every species contradicted by a 0 or a 100

  // The top: the species whose likelihood is at least 1/100 of the best
  // one's, exactly, so that a species at exactly 1/100 is in it. The best
  // one is the species of the largest exact product among those whose
  // double is that near the largest double.
  std::optional<PercentProduct> bestProduct;
  auto exactBest = [&]() -> const PercentProduct& {
    if (bestProduct) return *bestProduct;
    bestProduct.emplace(matrix, results, bestSpecies);
    for (int species = 1; species <= matrix.speciesCount; ++species) {
      if (species == bestSpecies || !nearlyEqual(numbered(likelihoods, species), best)) continue;
      PercentProduct product(matrix, results, species);
      if (!(*bestProduct >= product)) bestProduct = product;
    }
    return *bestProduct;
  };
  auto inTop = [&](int species) {
    const double hundredfold = numbered(likelihoods, species) * 100.0;
    if (!nearlyEqual(hundredfold, best)) return hundredfold > best;
    PercentProduct product(matrix, results, species);
    product.multiplyBy(100);
    return product >= exactBest();
  };
  std::vector<int> top;
  double total = 0.0;
  for (int species = 1; species <= matrix.speciesCount; ++species) {
    if (inTop(species)) {
      top.push_back(species);
      total += numbered(likelihoods, species);
    }
  }
  for (int test = 1; test <= matrix.testCount; ++test) {
    if (isDone(results.at(test))) continue;
    double positive = 0.0;  // q
    for (int species : top)
      positive += numbered(likelihoods, species) / total * matrix.at(species, test) / 100.0;
    double change = 0.0;
    for (int species : top)
      change += numbered(likelihoods, species) / total *
                std::abs(matrix.at(species, test) / 100.0 - positive);
    // Rounded to 12 decimals, so that equal percentages give exactly equal
    // changes (0 where all are equal) whatever the order of the additions.
    change = std::round(change * 2.0 * 1e12) / 1e12;
    if (change > 0.0) tests.push_back({test, change});
  }
  std::stable_sort(tests.begin(), tests.end(), [](const NextTest& a, const NextTest& b) {
    return a.expectedChange > b.expectedChange;
  });
  if (tests.size() > static_cast<std::size_t>(most)) tests.resize(static_cast<std::size_t>(most));
  return tests;
}

void fillStatisticsCells(const PercentView& matrix, const TestResults& results,
                         const CandidateList& candidates, int rank, const VerdictLimits& limits,
                         const std::vector<std::string>& utf8Tests, StatisticsCells& cells) {
  for (const StatisticsColumn& column : kStatisticsColumns) (cells.*column.cell).clear();
  Verdict verdict = Verdict::notIdentified;
  if (rank > 0) {
    Typicality typical = typicality(matrix, results, candidates.species(rank));
    if (typical.testsDone > 0) {  // with no test done, none of the figures says anything
      appendSignificant(cells.modalLikelihoodFraction, typical.modalLikelihoodFraction, 3);
      appendFixed(cells.taxonomicDistance, *typical.distance, 3);
      appendFixed(cells.standardDeviate, *typical.standardDeviate, 2);  // +infinity as "inf"
    }
    if (rank > 1) return;
    verdict = identificationVerdict(candidates.score(1), typical, limits);
  }
  cells.verdict = verdictText(verdict);
  if (verdict != Verdict::notIdentified) return;
  for (const NextTest& next : testsToDoNext(matrix, results)) {
    if (!cells.testsToDoNext.empty()) cells.testsToDoNext += "; ";
    cells.testsToDoNext += numbered(utf8Tests, next.test);
    cells.testsToDoNext += ' ';
    appendFixed(cells.testsToDoNext, next.expectedChange, 3);
  }
}

}  // namespace korvid
