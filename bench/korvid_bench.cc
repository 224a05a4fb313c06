// Benchmarks of an identification in the largest group (Streptomyces, 463
// species by 23 tests) on the bundled data: scoring, its lower bound,
// loading, a name lookup and a 100-candidate report; and the scoring with its
// lower bound on a matrix of the same size whose rows never repeat.
//
//   korvid_bench [benchmark flags]   runs the benchmarks
//   korvid_bench --candidates        prints the candidate lists of the two
//                                    scored isolates (for the NumPy peer's check)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/screen_output.h"
#include "database/data_directory.h"
#include "database/group_table.h"
#include "database/reference_database.h"
#include "database/species_catalogue.h"
#include "identify/diagnosis_report.h"
#include "identify/scoring.h"
#include "identify/test_results.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace korvid {
namespace {

constexpr OrganismGroup kLargestGroup = 1;

// Species 439's pattern ('+' where its percentage is above 50): its row ties
// with species 372, so the list has ties to rank, and the raw maximum (above
// 80) is shifted down into the window.
struct Isolate {
  const char* name;
  std::string_view codes;
};
constexpr Isolate kEveryTestDone{"everyTestDone", "+--------++------------"};
constexpr Isolate kHalfNotDone{"halfNotDone", "+0-0-0-0-0+0-0-0-0-0-0-"};
constexpr std::array kScoredIsolates{kEveryTestDone, kHalfNotDone};

struct BenchConsole {
  VirtualDisplay display;
  ScriptedKeys keys;
  Console console{display, keys};
};

DataDirectory bundledData() { return DataDirectory(std::filesystem::path(KORVID_SOURCE_DIR) / "data"); }

const ReferenceDatabase& largestGroup() {
  static const ReferenceDatabase* const loaded = [] {
    auto* database = new ReferenceDatabase;
    BenchConsole quiet;
    loadReferenceDatabase(quiet.console, bundledData(), selectGroupRow(kLargestGroup), *database);
    return database;
  }();
  return *loaded;
}

// The largest group's size with every row its own: seeded percentages 1..99,
// so that no species repeats the row of the species before it, as most
// species of the bundled group do.
const ReferenceDatabase& distinctRows() {
  static const ReferenceDatabase* const made = [] {
    auto* database = new ReferenceDatabase;
    database->group = selectGroupRow(kLargestGroup);
    std::mt19937 random(463);
    for (int species = 1; species <= database->speciesCount(); ++species) {
      for (int test = 1; test <= database->testCount(); ++test) {
        database->percent.set(species, test, static_cast<int16_t>(random() % 99 + 1));
      }
    }
    return database;
  }();
  return *made;
}

using Matrix = const ReferenceDatabase& (*)();

int matrixCells(const ReferenceDatabase& database) { return database.speciesCount() * database.testCount(); }

TestResults resultsOf(std::string_view codes) {
  TestResults results;
  for (std::size_t test = 1; test <= codes.size(); ++test) results.set(static_cast<int>(test), codes[test - 1]);
  return results;
}

void perCell(benchmark::State& state, const ReferenceDatabase& database) {
  state.counters["per_cell"] =
      benchmark::Counter(matrixCells(database), benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_scoreSpecies(benchmark::State& state, Matrix matrix, Isolate isolate) {
  const ReferenceDatabase& database = matrix();
  const TestResults results = resultsOf(isolate.codes);
  CandidateList candidates;
  for (auto _ : state) {
    scoreSpecies(database, results, candidates);
    benchmark::DoNotOptimize(candidates);
    benchmark::ClobberMemory();
  }
  perCell(state, database);
}

// What the machine allows for the scoring's pass over the matrix: every
// percentage read once and one double, looked up in a table of the test's
// terms by that percentage, added per cell into its species' sum; eight
// species side by side, so that the additions overlap.
void BM_lowerBound(benchmark::State& state, Matrix matrix) {
  constexpr int kSideBySide = 8;
  const ReferenceDatabase& database = matrix();
  const TestResults results = resultsOf(kEveryTestDone.codes);
  const int speciesCount = database.speciesCount();
  const int testCount = database.testCount();
  for (int species = 1; species <= speciesCount; ++species) {
    for (int test = 1; test <= testCount; ++test) {
      const int percent = database.percent.at(species, test);
      if (percent < 0 || percent > 100) {
        state.SkipWithError("a percentage outside 0..100");
        return;
      }
    }
  }
  std::array<std::array<double, 101>, kTestCapacity> terms{};
  for (int test = 1; test <= testCount; ++test) {
    for (int percent = 0; percent <= 100; ++percent) {
      const char code = results.at(test);
      terms[static_cast<std::size_t>(test - 1)][static_cast<std::size_t>(percent)] =
          code == '+' ? std::log(percent) : code == '-' ? std::log(100 - percent) : 0.0;
    }
  }
  auto sumRows = [&](int first, auto sideBySide, double* sums) {
    std::array<double, sideBySide> block{};
    for (int test = 1; test <= testCount; ++test) {
      const auto& testTerms = terms[static_cast<std::size_t>(test - 1)];
      for (std::size_t b = 0; b < block.size(); ++b) {
        block[b] += testTerms[static_cast<std::size_t>(database.percent.at(first + static_cast<int>(b), test))];
      }
    }
    std::copy(block.begin(), block.end(), sums);
  };
  std::array<double, kSpeciesCapacity> sums{};
  for (auto _ : state) {
    int species = 1;
    for (; species + kSideBySide - 1 <= speciesCount; species += kSideBySide) {
      sumRows(species, std::integral_constant<std::size_t, kSideBySide>{}, &sums[static_cast<std::size_t>(species - 1)]);
    }
    for (; species <= speciesCount; ++species) {
      sumRows(species, std::integral_constant<std::size_t, 1>{}, &sums[static_cast<std::size_t>(species - 1)]);
    }
    benchmark::DoNotOptimize(sums.data());
    benchmark::ClobberMemory();
  }
  perCell(state, database);
}

void BM_loadReferenceDatabase(benchmark::State& state) {
  const DataDirectory directory = bundledData();
  const GroupRow& group = selectGroupRow(kLargestGroup);
  auto database = std::make_unique<ReferenceDatabase>();
  for (auto _ : state) {
    // A fresh console each time keeps the display's transcript from growing.
    state.PauseTiming();
    auto screen = std::make_unique<BenchConsole>();
    state.ResumeTiming();
    loadReferenceDatabase(screen->console, directory, group, *database);
    benchmark::DoNotOptimize(*database);
  }
  perCell(state, *database);
}

void BM_lookupSpeciesName(benchmark::State& state) {
  const ReferenceDatabase& database = largestGroup();
  const auto species = static_cast<int16_t>(state.range(0));
  SpeciesCatalogue catalogue;
  for (auto _ : state) {
    std::string name = catalogue.lookupSpeciesName(database, species, kDiagnosisLookup);
    benchmark::DoNotOptimize(name);
  }
}

// The longest list the scoring can leave: 100 candidates of 0.01 each, in
// species order as equal scores stay. They are the group's last 100 species,
// whose names lie deepest in the name file.
CandidateList hundredCandidates(const ReferenceDatabase& database) {
  CandidateList candidates;
  candidates.count = 100;
  const int first = database.speciesCount() - candidates.count + 1;
  for (int row = 1; row <= candidates.count; ++row) {
    candidates.setRow(row, 0.01f, static_cast<float>(first + row - 1));
  }
  return candidates;
}

void BM_printDiagnosis(benchmark::State& state) {
  const ReferenceDatabase& database = largestGroup();
  const TestResults results = resultsOf(kEveryTestDone.codes);
  const CandidateList candidates = hundredCandidates(database);
  SpeciesCatalogue catalogue;
  std::string bestSpeciesName;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = std::make_unique<BenchConsole>();
    screen->keys.type(" ");  // the key for the report's pause
    state.ResumeTiming();
    printDiagnosis(screen->console, catalogue, database, results, candidates, bestSpeciesName);
    benchmark::DoNotOptimize(bestSpeciesName);
  }
}

BENCHMARK_CAPTURE(BM_scoreSpecies, everyTestDone, largestGroup, kEveryTestDone);
BENCHMARK_CAPTURE(BM_scoreSpecies, halfNotDone, largestGroup, kHalfNotDone);
BENCHMARK_CAPTURE(BM_lowerBound, group1, largestGroup);
BENCHMARK_CAPTURE(BM_scoreSpecies, distinctRows, distinctRows, kEveryTestDone);
BENCHMARK_CAPTURE(BM_lowerBound, distinctRows, distinctRows);
BENCHMARK(BM_loadReferenceDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lookupSpeciesName)->Arg(kSpeciesCapacity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_printDiagnosis)->Unit(benchmark::kMillisecond);

// One block per isolate: "isolate <name> <codes>", one "<species> <score>"
// line per candidate, best first, the score with enough digits to give the
// float back exactly, then "end".
void printCandidates() {
  const ReferenceDatabase& database = largestGroup();
  for (const Isolate& isolate : kScoredIsolates) {
    CandidateList candidates;
    scoreSpecies(database, resultsOf(isolate.codes), candidates);
    std::printf("isolate %s %.*s\n", isolate.name, static_cast<int>(isolate.codes.size()), isolate.codes.data());
    for (int row = 1; row <= candidates.count; ++row) {
      std::printf("%d %.9g\n", candidates.species(row), static_cast<double>(candidates.score(row)));
    }
    std::printf("end\n");
  }
}

}  // namespace
}  // namespace korvid

int main(int argc, char** argv) {
  try {
    if (argc == 2 && std::string_view(argv[1]) == "--candidates") {
      korvid::printCandidates();
      return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korvid_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
