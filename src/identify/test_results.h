// The isolate's results and the ranked candidates of its identification.
#ifndef KORVID_IDENTIFY_TEST_RESULTS_H_
#define KORVID_IDENTIFY_TEST_RESULTS_H_

#include <array>
#include <cmath>
#include <cstdint>

#include "database/numbering.h"
#include "database/reference_database.h"

namespace korvid {

// Whether a character is a result code: '+', '-' or '0' (not done).
constexpr bool isResultCode(char code) { return code == '+' || code == '-' || code == '0'; }

// One code per test, each a result code.
class TestResults {
 public:
  char at(int test) const { return numbered(codes_, test); }
  void set(int test, char code) { numbered(codes_, test) = code; }

 private:
  std::array<char, kTestCapacity> codes_ = filled('0');

  static std::array<char, kTestCapacity> filled(char code) {
    std::array<char, kTestCapacity> codes;
    codes.fill(code);
    return codes;
  }
};

// Rows 1..count hold (score, species number) in single precision, best
// first; rows count+1..N hold what the computation left.
class CandidateList {
 public:
  float score(int row) const { return numbered(rows_, row)[0]; }
  float speciesValue(int row) const { return numbered(rows_, row)[1]; }
  // The species number of a row: its float column rounded to the nearest whole number.
  int16_t species(int row) const { return static_cast<int16_t>(std::nearbyint(speciesValue(row))); }
  void setRow(int row, float score, float species) { numbered(rows_, row) = {score, species}; }

  int16_t count = 0;

 private:
  std::array<std::array<float, 2>, kSpeciesCapacity> rows_{};
};

}  // namespace korvid

#endif  // KORVID_IDENTIFY_TEST_RESULTS_H_
