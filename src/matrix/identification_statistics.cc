// The typicality of an isolate for a species, the verdict on an
// identification, and the tests that would best settle an open one.
#include "matrix/identification_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "identify/identification_rules.h"
#include "identify/score_window.h"
#include "matrix/decimal_text.h"
#include "platform/numbering.h"

namespace korvid {
namespace {

// k / 100.0 and (100 - k) / 100.0 for k = 0..100, the same doubles as the
// divisions give: a species' likelihood is the product of its fractions
// P / 100 for "+" and (100 - P) / 100 for "-" in test order. Each factor
// is at least 0.01 unless it is 0, so the product of at most
// kLargestMatrixTests stays within double precision.
const std::array<double, 101> kFractions = [] {
  std::array<double, 101> fractions{};
  for (int k = 0; k <= 100; ++k) fractions[static_cast<std::size_t>(k)] = k / 100.0;
  return fractions;
}();
const std::array<double, 101> kComplements = [] {
  std::array<double, 101> complements{};
  for (int k = 0; k <= 100; ++k) complements[static_cast<std::size_t>(k)] = (100 - k) / 100.0;
  return complements;
}();

// The share of 1/100 of the best species' score below which no species'
// likelihood can be 1/100 of the best one's. Each score the scoring leaves
// carries, as a logarithm, one rounding of at most 2^-24 of the largest raw
// sum per term and per step of the window, and one each for its
// exponential and its division; two scores compared carry twice that, and
// the share allows twice as much again.
double topCandidateMargin(int testCount) {
  const double largestSum = std::max(testCount * std::log(100.0), double{kWindowBound});
  const double roundings = testCount + largestSum / kWindowStep + 3;
  return std::exp(-4.0 * roundings * largestSum * 0x1p-24);
}

// A likelihood as the whole number it is a fraction of: the product of the
// percentages (P for "+", 100 - P for "-") over the tests done, exact; the
// likelihoods in double are these over 100^n. Each factor is below 2^7, and
// the limbs hold one factor more than there can be tests.
class PercentProduct {
 public:
  // The product of the factors, each 0..100 (a species' factorsOf).
  explicit PercentProduct(std::string_view factors) {
    for (char factor : factors) multiplyBy(static_cast<unsigned char>(factor));
  }

  void multiplyBy(std::uint32_t factor) {
    if (factor == 0) {
      limbs_.fill(0);
      used_ = 1;
      return;
    }
    std::uint64_t carry = 0;
    for (int limb = 0; limb < used_; ++limb) {
      const std::uint64_t product = std::uint64_t{limbs_[limb]} * factor + carry;
      limbs_[limb] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[used_++] = static_cast<std::uint32_t>(carry);
  }

  // The limbs above the used ones are 0, and the highest used one is not
  // (but in the product 0).
  friend bool operator>=(const PercentProduct& a, const PercentProduct& b) {
    if (a.used_ != b.used_) return a.used_ > b.used_;
    return !std::lexicographical_compare(a.limbs_.rend() - a.used_, a.limbs_.rend(),
                                         b.limbs_.rend() - b.used_, b.limbs_.rend());
  }

 private:
  static constexpr int kLimbs = ((kLargestMatrixTests + 1) * 7 + 31) / 32;
  std::array<std::uint32_t, kLimbs> limbs_{1};  // least significant first
  int used_ = 1;
};

// A species' factors of its exact likelihood, P for "+" and 100 - P for "-"
// in the tests done, one byte each: species with the same factors have the
// same product, made once.
void factorsOf(const PercentView& matrix, const TestResults& results, int species,
               std::string& factors) {
  factors.clear();
  for (int test = 1; test <= matrix.testCount; ++test) {
    const char result = results.at(test);
    if (!isDone(result)) continue;
    const int percent = matrix.at(species, test);
    factors += static_cast<char>(result == '+' ? percent : 100 - percent);
  }
}

// The likelihoods in double carry the rounding of each factor and each
// product, well below this share of their value; likelihoods further apart
// than that are told apart by their doubles, nearer ones by their exact
// products.
constexpr double kLikelihoodRounding = 1e-12;

bool nearlyEqual(double a, double b) {
  return std::abs(a - b) <= kLikelihoodRounding * std::max(a, b);
}

// What a percentage k adds to the typicality's product and sums for a
// result "-", "+" or "0" (kResultKinds): the factor (100 - k) or k over
// the larger of k and 100 - k, the same double as that division gives,
// and the whole numbers (y - k)^2, k(100 - k) and k(100 - k)(100 - 2k)^2;
// a test not done multiplies by 1 (exactly) and adds 0.
enum ResultKind { kNegative, kPositive, kNotDone, kResultKinds };
// Looked up, not branched on: '+', '-' and '0' are 0, 2 and 5 past '+'.
constexpr ResultKind kKindPastPlus[8] = {kPositive, kNotDone, kNegative, kNotDone,
                                         kNotDone,  kNotDone, kNotDone,  kNotDone};
constexpr ResultKind kindOf(char result) {
  return kKindPastPlus[static_cast<unsigned char>(result - '+') & 7U];
}
struct PercentTerms {
  double modalFactor[kResultKinds];
  std::int64_t squares[kResultKinds];
  std::int64_t spread[kResultKinds];
  std::int64_t spreadVariance[kResultKinds];
};
const std::array<PercentTerms, 101> kPercentTerms = [] {
  std::array<PercentTerms, 101> terms{};
  for (std::int64_t k = 0; k <= 100; ++k) {
    PercentTerms& term = terms[static_cast<std::size_t>(k)];
    const std::int64_t modal = std::max(k, 100 - k);
    term.modalFactor[kNegative] = static_cast<double>(100 - k) / static_cast<double>(modal);
    term.modalFactor[kPositive] = static_cast<double>(k) / static_cast<double>(modal);
    term.modalFactor[kNotDone] = 1.0;
    term.squares[kNegative] = k * k;
    term.squares[kPositive] = (100 - k) * (100 - k);
    for (ResultKind done : {kNegative, kPositive}) {
      term.spread[done] = k * (100 - k);
      term.spreadVariance[done] = k * (100 - k) * (100 - 2 * k) * (100 - 2 * k);
    }
  }
  return terms;
}();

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
  const int16_t* row = matrix.row(species);
  const std::string_view codes = results.codes();
  // Without a branch on the results, which come in no order a processor
  // could guess.
  for (std::size_t test = 0; test < static_cast<std::size_t>(matrix.testCount); ++test) {
    const ResultKind kind = kindOf(codes[test]);
    const PercentTerms& terms = kPercentTerms[static_cast<std::size_t>(row[test])];
    typical.testsDone += kind != kNotDone ? 1 : 0;
    typical.modalLikelihoodFraction *= terms.modalFactor[kind];
    squares += terms.squares[kind];
    spread += terms.spread[kind];
    spreadVariance += terms.spreadVariance[kind];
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

namespace {

// testsToDoNext, given the largest of the species' scores.
// The tests to do next into work.tests, given the largest of the species'
// scores.
void findTestsToDoNext(const PercentView& matrix, const TestResults& results,
                       std::span<const float> speciesScores, float bestScore, int most,
                       NextTestsWork& work) {
  work.tests.clear();
  const std::string_view codes =
      results.codes().substr(0, static_cast<std::size_t>(matrix.testCount));
  if (std::all_of(codes.begin(), codes.end(), isDone))
    return;  // every test done: none left, and nothing to weigh

  // The species whose score leaves them a chance of the top: the others'
  // likelihoods are never taken.
  if (work.marginTests != matrix.testCount) {
    work.marginTests = matrix.testCount;
    work.margin = topCandidateMargin(matrix.testCount);
  }
  const double shortlistScore = bestScore / 100.0 * work.margin;
  std::vector<int>& shortlist = work.shortlist;
  std::vector<const int16_t*>& rows = work.rows;
  shortlist.clear();
  rows.clear();
  // Runs of species none of which comes near the score are passed over at
  // once, by a comparison that the compiler makes for many at a time; its
  // score lies a float's step below the exact one, so that it passes over
  // no species that the exact comparison keeps.
  const float nearScore = std::nextafter(static_cast<float>(shortlistScore), 0.0F);
  constexpr std::size_t kRun = 16;
  for (std::size_t start = 0; start < speciesScores.size(); start += kRun) {
    const std::size_t end = std::min(start + kRun, speciesScores.size());
    if (end - start == kRun) {
      int near = 0;
      for (std::size_t index = start; index < end; ++index)
        near |= speciesScores[index] >= nearScore ? 1 : 0;
      if (near == 0) continue;
    }
    for (std::size_t index = start; index < end; ++index) {
      if (speciesScores[index] >= shortlistScore) {
        shortlist.push_back(static_cast<int>(index) + 1);
        rows.push_back(matrix.row(shortlist.back()));
      }
    }
  }
  // Each species' product in test order, four species side by side in
  // registers: their multiplications do not wait for each other, and none
  // waits for a product to come back from memory. The tests done and their
  // factors are listed once.
  std::vector<std::pair<std::size_t, const double*>>& done = work.done;
  done.clear();
  for (std::size_t test = 0; test < codes.size(); ++test) {
    if (isDone(codes[test]))
      done.emplace_back(test, (codes[test] == '+' ? kFractions : kComplements).data());
  }
  std::vector<double>& likelihoods = work.likelihoods;
  likelihoods.resize(shortlist.size());
  constexpr std::size_t kSideBySide = 4;
  for (std::size_t first = 0; first < shortlist.size(); first += kSideBySide) {
    const std::size_t count = std::min(kSideBySide, shortlist.size() - first);
    const int16_t* side[kSideBySide];
    for (std::size_t k = 0; k < kSideBySide; ++k) side[k] = rows[first + std::min(k, count - 1)];
    double products[kSideBySide] = {1.0, 1.0, 1.0, 1.0};
    for (const auto& [test, factors] : done) {
      for (std::size_t k = 0; k < kSideBySide; ++k)
        products[k] *= factors[static_cast<std::size_t>(side[k][test])];
    }
    for (std::size_t k = 0; k < count; ++k) likelihoods[first + k] = products[k];
  }
  const std::size_t bestPlace = static_cast<std::size_t>(
      std::max_element(likelihoods.begin(), likelihoods.end()) - likelihoods.begin());
  const int bestSpecies = shortlist[bestPlace];
  const double best = likelihoods[bestPlace];

  // The top: the species whose likelihood is at least 1/100 of the best
  // one's, exactly, so that a species at exactly 1/100 is in it. The best
  // one is the species of the largest exact product among those whose
  // double is that near the largest double.
  // Species of equal factors (a group's species "not known" alike, say)
  // are decided once.
  std::string factors;
  std::optional<PercentProduct> bestProduct;
  auto exactBest = [&]() -> const PercentProduct& {
    if (bestProduct) return *bestProduct;
    std::string nearBest;
    factorsOf(matrix, results, bestSpecies, nearBest);
    bestProduct.emplace(nearBest);
    std::unordered_set<std::string> made{nearBest};
    for (std::size_t i = 0; i < shortlist.size(); ++i) {
      if (!nearlyEqual(likelihoods[i], best)) continue;
      factorsOf(matrix, results, shortlist[i], nearBest);
      if (!made.insert(nearBest).second) continue;
      PercentProduct product(nearBest);
      if (!(*bestProduct >= product)) bestProduct = product;
    }
    return *bestProduct;
  };
  std::unordered_map<std::string, bool> decided;  // by factors
  auto inTop = [&](int species, double value) {
    const double hundredfold = value * 100.0;
    if (!nearlyEqual(hundredfold, best)) return hundredfold > best;
    factorsOf(matrix, results, species, factors);
    if (auto known = decided.find(factors); known != decided.end()) return known->second;
    PercentProduct product(factors);
    product.multiplyBy(100);
    const bool inside = product >= exactBest();
    decided.emplace(factors, inside);
    return inside;
  };
  // The top's rows and likelihoods, then the likelihoods made weights.
  std::vector<const int16_t*>& topRows = work.topRows;
  std::vector<double>& weights = work.weights;
  topRows.clear();
  weights.clear();
  double total = 0.0;
  for (std::size_t i = 0; i < shortlist.size(); ++i) {
    if (inTop(shortlist[i], likelihoods[i])) {
      topRows.push_back(rows[i]);
      weights.push_back(likelihoods[i]);
      total += likelihoods[i];
    }
  }
  for (double& weight : weights) weight /= total;
  for (std::size_t test = 0; test < codes.size(); ++test) {
    if (isDone(codes[test])) continue;
    double positive = 0.0;  // q
    for (std::size_t j = 0; j < weights.size(); ++j)
      positive += weights[j] * topRows[j][test] / 100.0;
    double change = 0.0;
    for (std::size_t j = 0; j < weights.size(); ++j)
      change +=
          weights[j] * std::abs(kFractions[static_cast<std::size_t>(topRows[j][test])] - positive);
    // Rounded to 12 decimals, so that equal percentages give exactly equal
    // changes (0 where all are equal) whatever the order of the additions.
    change = std::round(change * 2.0 * 1e12) / 1e12;
    if (change > 0.0) work.tests.push_back({static_cast<int>(test) + 1, change});
  }
  // Largest first, equal ones in test order: an insertion sort, stable and
  // without the buffer std::stable_sort asks for, of at most the tests.
  std::vector<NextTest>& tests = work.tests;
  for (std::size_t i = 1; i < tests.size(); ++i) {
    const NextTest next = tests[i];
    std::size_t j = i;
    for (; j > 0 && tests[j - 1].expectedChange < next.expectedChange; --j) tests[j] = tests[j - 1];
    tests[j] = next;
  }
  if (work.tests.size() > static_cast<std::size_t>(most))
    work.tests.resize(static_cast<std::size_t>(most));
}

}  // namespace

std::vector<NextTest> testsToDoNext(const PercentView& matrix, const TestResults& results,
                                    std::span<const float> speciesScores, int most) {
  NextTestsWork work;
  findTestsToDoNext(matrix, results, speciesScores,
                    *std::max_element(speciesScores.begin(), speciesScores.end()), most, work);
  return std::move(work.tests);
}

void fillStatisticsCells(const PercentView& matrix, const TestResults& results,
                         const CandidateList& candidates, std::span<const float> speciesScores,
                         int rank, const VerdictLimits& limits,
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
  // The best candidate's score is the largest of all; without candidates
  // every score is looked at.
  const float bestScore = candidates.count > 0
                              ? candidates.score(1)
                              : *std::max_element(speciesScores.begin(), speciesScores.end());
  findTestsToDoNext(matrix, results, speciesScores, bestScore, kMostTestsToDoNext,
                    cells.nextTestsWork);
  for (const NextTest& next : cells.nextTestsWork.tests) {
    if (!cells.testsToDoNext.empty()) cells.testsToDoNext += "; ";
    cells.testsToDoNext += numbered(utf8Tests, next.test);
    cells.testsToDoNext += ' ';
    appendFixed(cells.testsToDoNext, next.expectedChange, 3);
  }
}

}  // namespace korvid
