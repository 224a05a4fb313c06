// A laboratory's own matrix for the largest group, as the benchmarks and the
// scoring's tests use it beside the bundled one (whose species are mostly
// "not known", 50 in every test, and share 25 distinct rows): 463 species by
// 23 tests whose rows never repeat, each value drawn from a fixed seed as
// 1, 10, 50, 90 or 99 in the proportions the bundled groups 2 to 4 have
// (46.1, 2.5, 20.9, 1.7 and 28.7 %).
#ifndef KORVID_TESTS_SUPPORT_REALISTIC_MATRIX_H_
#define KORVID_TESTS_SUPPORT_REALISTIC_MATRIX_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "database/group_table.h"
#include "database/reference_database.h"

namespace korvid {

inline constexpr unsigned kRealisticMatrixSeed = 1983;

// Sets the group to the largest one and fills its matrix.
inline void fillRealisticMatrix(ReferenceDatabase& database) {
  struct Share {
    int16_t percent;
    unsigned perMille;
  };
  constexpr std::array<Share, 5> kShares{{{1, 461}, {10, 25}, {50, 209}, {90, 17}, {99, 288}}};
  database.group = selectGroupRow(1);
  const int tests = database.testCount();
  // Plain modulo, not a distribution of the library, so that every platform
  // draws the same matrix.
  std::mt19937 random(kRealisticMatrixSeed);
  std::set<std::vector<int16_t>> rowsSoFar;
  for (int species = 1; species <= database.speciesCount(); ++species) {
    std::vector<int16_t> row(static_cast<std::size_t>(tests));
    do {
      for (int16_t& value : row) {
        unsigned draw = random() % 1000;
        const Share* share = kShares.data();
        while (draw >= share->perMille) draw -= (share++)->perMille;
        value = share->percent;
      }
    } while (!rowsSoFar.insert(row).second);
    for (int test = 1; test <= tests; ++test) {
      database.percent.set(species, test, row[static_cast<std::size_t>(test - 1)]);
    }
  }
}

}  // namespace korvid

#endif  // KORVID_TESTS_SUPPORT_REALISTIC_MATRIX_H_
