// Scoring from many threads at once: views of one matrix and of others,
// each thread with its own list and scores, give what one thread gives.
// CI runs these under ThreadSanitizer too, which reports any data race on
// what the threads share (the columns kept for a matrix and their keeper).
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "database/reference_database.h"
#include "identify/scoring.h"
#include "identify_fixture.h"
#include "support/realistic_matrix.h"

namespace korvid {
namespace {

constexpr int kThreads = 8;
constexpr int kIsolatesPerThread = 200;

// The scores of every species and the candidates, as bits.
std::vector<uint32_t> outcomeOf(const PercentView& matrix, const std::string& codes,
                                SpeciesScores& scores) {
  CandidateList candidates;
  scoreSpecies(matrix, codes, candidates, scores);
  std::vector<uint32_t> bits{static_cast<uint32_t>(candidates.count)};
  for (float score : scores.normalised()) bits.push_back(std::bit_cast<uint32_t>(score));
  for (int row = 1; row <= candidates.count; ++row) bits.push_back(candidates.species(row));
  return bits;
}

// Results drawn from a seed, "+", "-" and "0" alike.
std::string seededIsolate(int testCount, unsigned seed) {
  std::mt19937 random(seed);
  std::string codes;
  for (int test = 0; test < testCount; ++test) codes += "+-0"[random() % 3];
  return codes;
}

TEST(ScoringThreadsTest, ThreadsScoringOneMatrixAndOthersAtOnceGiveWhatOneThreadGives) {
  auto laboratory = std::make_unique<ReferenceDatabase>();
  fillRealisticMatrix(*laboratory);
  auto small = makeDatabase({{90, 10, 50}, {20, 80, 50}, {99, 1, 10}});
  // The views take the matrices' stamps here, on one thread.
  const PercentView matrices[] = {laboratory->percentView(), small->percentView()};

  // Every thread's isolates, each against the matrix that the thread and
  // the isolate's turn choose, so that the kept columns change hands while
  // other threads still hold them.
  struct Work {
    const PercentView* matrix;
    std::string codes;
  };
  std::vector<std::vector<Work>> work(kThreads);
  for (int thread = 0; thread < kThreads; ++thread) {
    for (int i = 0; i < kIsolatesPerThread; ++i) {
      const PercentView& matrix = matrices[(thread + i / 50) % 3 == 0 ? 1 : 0];
      work[thread].push_back({&matrix, seededIsolate(matrix.testCount, 1000u * thread + i)});
    }
  }
  std::vector<std::vector<std::vector<uint32_t>>> alone(kThreads);
  SpeciesScores scores;
  for (int thread = 0; thread < kThreads; ++thread)
    for (const Work& isolate : work[thread])
      alone[thread].push_back(outcomeOf(*isolate.matrix, isolate.codes, scores));

  std::vector<std::vector<std::vector<uint32_t>>> together(kThreads);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      SpeciesScores own;
      for (const Work& isolate : work[thread])
        together[thread].push_back(outcomeOf(*isolate.matrix, isolate.codes, own));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int thread = 0; thread < kThreads; ++thread) {
    ASSERT_EQ(together[thread].size(), alone[thread].size());
    for (std::size_t i = 0; i < alone[thread].size(); ++i)
      EXPECT_EQ(together[thread][i], alone[thread][i]) << "thread " << thread << ", isolate " << i;
  }
}

}  // namespace
}  // namespace korvid
