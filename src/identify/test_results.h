// The isolate's results and the ranked candidates of its identification.
#ifndef KORVID_IDENTIFY_TEST_RESULTS_H_
#define KORVID_IDENTIFY_TEST_RESULTS_H_

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/reference_database.h"
#include "platform/numbering.h"

namespace korvid {

// Whether a character is a result code: '+', '-' or '0' (not done).
constexpr bool isResultCode(char code) { return code == '+' || code == '-' || code == '0'; }

// One code per test, each a result code, all "0" at first: as many as the
// program holds, or as many as a matrix of another size has tests.
class TestResults {
 public:
  TestResults() : codes_(kTestCapacity, '0') {}
  explicit TestResults(int testCount) : codes_(static_cast<std::size_t>(testCount), '0') {}
  // As TestResults(testCount), its storage kept.
  void clear(int testCount) { codes_.assign(static_cast<std::size_t>(testCount), '0'); }
  char at(int test) const { return numbered(codes_, test); }
  void set(int test, char code) { numbered(codes_, test) = code; }
  // Result t is codes()[t - 1].
  std::string_view codes() const { return codes_; }

 private:
  std::string codes_;
};

// Rows 1..count hold (score, species number) in single precision, best
// first; rows count+1..N hold what the computation left. It holds the rows
// of the program's largest group at first, and as many as a larger matrix
// needs once holdRows is called for it.
class CandidateList {
 public:
  // Rows 1..species exist afterwards; rows already there keep their values.
  void holdRows(int species) {
    if (static_cast<std::size_t>(species) > rows_.size())
      rows_.resize(static_cast<std::size_t>(species));
  }
  float score(int row) const { return numbered(rows_, row)[0]; }
  float speciesValue(int row) const { return numbered(rows_, row)[1]; }
  // The species number of a row: its float column rounded to the nearest whole number.
  int16_t species(int row) const { return static_cast<int16_t>(std::nearbyint(speciesValue(row))); }
  void setRow(int row, float score, float species) { numbered(rows_, row) = {score, species}; }

  int16_t count = 0;

 private:
  std::vector<std::array<float, 2>> rows_ = std::vector<std::array<float, 2>>(kSpeciesCapacity);
};

}  // namespace korvid

#endif  // KORVID_IDENTIFY_TEST_RESULTS_H_
