// A matrix of whole percentages as the scoring and the statistics read it,
// of any size: a loaded group's matrix or a laboratory's own. A view owns
// nothing; the matrix it shows must outlive it and stay unchanged while it
// is used.
#ifndef KORVID_DATABASE_PERCENT_VIEW_H_
#define KORVID_DATABASE_PERCENT_VIEW_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/numbering.h"

namespace korvid {

// The largest matrix that the tool reads from a file. Each test done
// multiplies a likelihood of the statistics by at least 0.01, and 150 such
// factors stay within the range of double precision.
inline constexpr int kLargestMatrixSpecies = 5000;
inline constexpr int kLargestMatrixTests = 150;

// A content stamp never given before, never 0; from any thread. Two views
// with the same stamp show the same values, so that what is computed from
// a matrix can be kept for it (keptForMatrix).
uint64_t newContentStamp();

struct PercentView {
  int speciesCount = 0;
  int testCount = 0;
  // P(s, t) is values[(s - 1) * rowStride + (t - 1)].
  const int16_t* values = nullptr;
  std::size_t rowStride = 0;
  uint64_t contentStamp = 0;
  // One species whose row is shown in place of the matrix's (a species'
  // row recomputed without one of its strains), or 0 for none. The stamp
  // stays the matrix's: what is kept for the matrix holds for every other
  // species, and whoever uses it computes this species' row afresh.
  int replacedSpecies = 0;
  const int16_t* replacedRow = nullptr;  // testCount values

  const int16_t* row(int species) const {
    if (species == replacedSpecies) return replacedRow;
    return values + indexOf(species) * rowStride;
  }
  int16_t at(int species, int test) const { return row(species)[test - 1]; }

  // This view with species s's row shown as `row` (testCount values).
  PercentView withRow(int species, const int16_t* row) const {
    PercentView replaced = *this;
    replaced.replacedSpecies = species;
    replaced.replacedRow = row;
    return replaced;
  }
};

// A matrix of any size that holds its own values, all 0 at first.
class PercentTable {
 public:
  PercentTable() = default;
  PercentTable(int speciesCount, int testCount)
      : speciesCount_(speciesCount),
        testCount_(testCount),
        values_(static_cast<std::size_t>(speciesCount) * static_cast<std::size_t>(testCount)),
        stamp_(newContentStamp()) {}

  int speciesCount() const { return speciesCount_; }
  int testCount() const { return testCount_; }
  int16_t at(int species, int test) const { return values_[index(species, test)]; }
  // After a set the table has a new stamp: a view taken before no longer
  // shows what it holds.
  void set(int species, int test, int16_t value) {
    values_[index(species, test)] = value;
    stamp_ = newContentStamp();
  }
  const int16_t* row(int species) const { return &values_[index(species, 1)]; }
  PercentView view() const {
    return {speciesCount_, testCount_, values_.data(), static_cast<std::size_t>(testCount_),
            stamp_};
  }

 private:
  std::size_t index(int species, int test) const {
    return indexOf(species) * static_cast<std::size_t>(testCount_) + indexOf(test);
  }
  int speciesCount_ = 0;
  int testCount_ = 0;
  std::vector<int16_t> values_;
  uint64_t stamp_ = 0;
};

}  // namespace korvid

#endif  // KORVID_DATABASE_PERCENT_VIEW_H_
