// The scoring's bits, for holding the WebAssembly build against the native
// one: built both ways from this one source, the two must print the same.
//
//   scoring_bits DATA_DIR
//
// For the realistic matrix and each bundled group, 4,000 isolates drawn from
// a fixed seed: each candidate row's score (its float's bits) and species,
// and the count. Then single-precision exponentials of 4,000 x 463 scores
// drawn across the window, -80 to 80, and the float sum of each 463: the
// steps where musl's exp and glibc's, or the two machines' rounding, could
// part. Integer draws only, so that both builds draw the same.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "database/data_directory.h"
#include "database/group_table.h"
#include "database/reference_database.h"
#include "identify/exponentials.h"
#include "identify/scoring.h"
#include "matrix/group_files.h"
#include "platform/run_time_error.h"
#include "support/realistic_matrix.h"

namespace {

constexpr int kIsolates = 4000;

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void printScores(const char* name, const korvid::ReferenceDatabase& database, unsigned seed) {
  std::mt19937 random(seed);
  korvid::CandidateList candidates;
  for (int isolate = 1; isolate <= kIsolates; ++isolate) {
    korvid::TestResults results;
    for (int test = 1; test <= database.testCount(); ++test) results.set(test, "+-0"[random() % 3]);
    std::printf("%s %d:", name, isolate);
    try {
      korvid::scoreSpecies(database, results, candidates);
      for (int row = 1; row <= candidates.count; ++row)
        std::printf(" %08x/%d", bitsOf(candidates.score(row)), candidates.species(row));
      std::printf(" count %d\n", candidates.count);
    } catch (const korvid::RunTimeError& error) {
      std::printf(" %s\n", error.what());
    }
  }
}

void printExponentials() {
  std::mt19937 random(29);
  std::vector<float> scores(korvid::kSpeciesCapacity);
  std::vector<float> powers(scores.size());
  for (int draw = 1; draw <= kIsolates; ++draw) {
    // Whole multiples of 2^-16 across -80..80, then every float between.
    for (float& score : scores) {
      score =
          static_cast<float>(static_cast<int32_t>(random() % (160u << 16)) - (80 << 16)) / 65536.0F;
      if (random() % 2 == 0) score = std::nextafter(score, 0.0F);
    }
    korvid::singlePrecisionExponentials(scores, powers);
    float total = 0.0F;
    std::printf("exp %d:", draw);
    for (float power : powers) {
      std::printf(" %08x", bitsOf(power));
      total = static_cast<float>(static_cast<double>(power) + total);
    }
    std::printf(" sum %08x\n", bitsOf(total));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: scoring_bits DATA_DIR\n", stderr);
    return 2;
  }
  korvid::ReferenceDatabase realistic;
  korvid::fillRealisticMatrix(realistic);
  printScores("realistic", realistic, 1);
  korvid::DataDirectory directory(argv[1]);
  for (int group = 1; group <= 4; ++group) {
    korvid::ReferenceDatabase database;
    try {
      korvid::loadSilently(directory, korvid::selectGroupRow(group), database);
    } catch (const korvid::RunTimeError& error) {
      std::fprintf(stderr, "scoring_bits: group %d: %s\n", group, error.what());
      return 1;
    }
    char name[16];
    std::snprintf(name, sizeof name, "group%d", group);
    printScores(name, database, static_cast<unsigned>(group + 1));
  }
  printExponentials();
  return 0;
}
