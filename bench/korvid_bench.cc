// Benchmarks of an identification in the largest group (Streptomyces, 463
// species by 23 tests), each on two matrices: the bundled one (mostly "not
// known", 25 distinct rows) and a laboratory's
// (tests/support/realistic_matrix.h: rows that never repeat). Scoring beside
// the bound that any correct scoring needs, the first scoring after a load,
// loading, a name lookup, and a 100-candidate report beside the same report
// read with one whole-file read per lookup.
//
//   korvid_bench [benchmark flags]        runs the benchmarks
//   korvid_bench --candidates             prints the candidate lists of the
//                                         scored isolates, for the NumPy peers
//   korvid_bench --isolates MATRIX COUNT [NOT_DONE]
//                                         writes COUNT seeded isolates of the
//                                         matrix ("bundled" or "laboratory"),
//                                         each test not done with a chance of
//                                         NOT_DONE percent (default 0)
//   korvid_bench --score-isolates MATRIX FILE
//                                         times scoreSpecies alone on the
//                                         isolates of FILE, read beforehand
//   korvid_bench --laboratory-data DIR    writes the laboratory's group 1 into
//                                         DIR (its matrix with the bundled
//                                         names and tests), for the end-to-end
//                                         runs
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_output.h"
#include "database/data_directory.h"
#include "database/group_table.h"
#include "database/reference_database.h"
#include "database/species_catalogue.h"
#include "identify/diagnosis_report.h"
#include "identify/exponentials.h"
#include "identify/packed_variants.h"
#include "identify/scoring.h"
#include "identify/test_results.h"
#include "support/realistic_matrix.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace korvid {
namespace {

constexpr OrganismGroup kLargestGroup = 1;

struct BenchConsole {
  VirtualDisplay display;
  ScriptedKeys keys;
  Console console{display, keys};
};

std::filesystem::path bundledDirectory() {
  return std::filesystem::path(KORVID_SOURCE_DIR) / "data";
}
DataDirectory bundledData() { return DataDirectory(bundledDirectory()); }

const ReferenceDatabase& bundled() {
  static const ReferenceDatabase* const loaded = [] {
    auto* database = new ReferenceDatabase;
    BenchConsole quiet;
    loadReferenceDatabase(quiet.console, bundledData(), selectGroupRow(kLargestGroup), *database);
    return database;
  }();
  return *loaded;
}

// The laboratory's matrix; names and test names are those of the bundled files.
const ReferenceDatabase& laboratory() {
  static const ReferenceDatabase* const made = [] {
    auto* database = new ReferenceDatabase(bundled());
    fillRealisticMatrix(*database);
    return database;
  }();
  return *made;
}

using Matrix = const ReferenceDatabase& (*)();

// An isolate as scored by the benchmarks: every test done, or the even
// tests not done. On the bundled matrix, species 439's pattern: it ties with
// species 372, so the list has ties to rank, and the raw maximum (above 80)
// is shifted down into the window. On the laboratory's, species 232's.
struct Isolate {
  const char* name;
  std::string_view codes;
};
constexpr Isolate kEveryTestDone{"everyTestDone", "+--------++------------"};
constexpr Isolate kHalfNotDone{"halfNotDone", "+0-0-0-0-0+0-0-0-0-0-0-"};
constexpr int kLaboratorySpecies = 232;

// Species s's pattern: "+" where its percentage is above 50.
std::string patternOf(const ReferenceDatabase& database, int species) {
  std::string codes;
  for (int test = 1; test <= database.testCount(); ++test)
    codes += database.percent.at(species, test) > 50 ? '+' : '-';
  return codes;
}

std::string withEvenTestsNotDone(std::string codes) {
  for (std::size_t test = 1; test < codes.size(); test += 2) codes[test] = '0';
  return codes;
}

std::string codesOf(Matrix matrix, const Isolate& isolate) {
  if (matrix == bundled) return std::string(isolate.codes);
  const std::string pattern = patternOf(laboratory(), kLaboratorySpecies);
  return isolate.codes == kEveryTestDone.codes ? pattern : withEvenTestsNotDone(pattern);
}

TestResults resultsOf(std::string_view codes) {
  TestResults results;
  for (std::size_t test = 1; test <= codes.size(); ++test)
    results.set(static_cast<int>(test), codes[test - 1]);
  return results;
}

int matrixCells(const ReferenceDatabase& database) {
  return database.speciesCount() * database.testCount();
}

void perCell(benchmark::State& state, const ReferenceDatabase& database) {
  state.counters["per_cell"] =
      benchmark::Counter(matrixCells(database), benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_scoreSpecies(benchmark::State& state, Matrix matrix, Isolate isolate) {
  const ReferenceDatabase& database = matrix();
  const TestResults results = resultsOf(codesOf(matrix, isolate));
  CandidateList candidates;
  for (auto _ : state) {
    scoreSpecies(database, results, candidates);
    benchmark::DoNotOptimize(candidates);
    benchmark::ClobberMemory();
  }
  perCell(state, database);
}

// The first scoring after a load, or after any change of the matrix: the
// scoring then first computes the terms of every cell.
void BM_scoreSpeciesAfterLoad(benchmark::State& state, Matrix matrix) {
  ReferenceDatabase database = matrix();
  const TestResults results = resultsOf(codesOf(matrix, kEveryTestDone));
  CandidateList candidates;
  for (auto _ : state) {
    database.percent.set(1, 1, database.percent.at(1, 1));  // same values, a new stamp
    scoreSpecies(database, results, candidates);
    benchmark::DoNotOptimize(candidates);
  }
}

// --- The bound --------------------------------------------------------------
// The work that the scoring's arithmetic requires of every correct scoring,
// done as fast as this machine does it: for every cell of a test done, the
// term (the double ln P or ln (100 - P), here taken ready from columns laid
// out species by species) added to its species' sum and the sum rounded to
// single precision, in test order; then every species' exponential in double
// rounded to single (computed eight at a time as the scoring does it, the
// fastest way known here to get those floats), added in species order to the
// single-precision total; then every exponential divided by the total. No
// check, no window, no threshold, no ranking. Species are summed eight at a
// time by the widest packed instructions the processor has.

struct BoundColumns {
  std::vector<std::array<double, kPaddedSpecies>> terms;  // one per test done
  int speciesCount = 0;
};

BoundColumns boundColumns(const ReferenceDatabase& database, const TestResults& results) {
  BoundColumns columns;
  columns.speciesCount = database.speciesCount();
  for (int test = 1; test <= database.testCount(); ++test) {
    const char code = results.at(test);
    if (code != '+' && code != '-') continue;
    auto& column = columns.terms.emplace_back();
    column.fill(0.0);
    for (int species = 1; species <= database.speciesCount(); ++species) {
      const int percent = database.percent.at(species, test);
      column[static_cast<std::size_t>(species - 1)] =
          std::log(static_cast<double>(code == '+' ? percent : 100 - percent));
    }
  }
  return columns;
}

// Clones for the widest instruction sets, chosen by the loader: the bound's
// sums are the same in each.
#if defined(__x86_64__)
#define KORVID_BOUND_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define KORVID_BOUND_CLONES
#endif

KORVID_BOUND_CLONES void packedBoundSums(const BoundColumns& columns, float* sums) {
  const int padded = (columns.speciesCount + kLanes - 1) / kLanes * kLanes;
  std::fill_n(sums, padded, 0.0f);
  for (const auto& column : columns.terms) {
    for (int first = 0; first < padded; first += kLanes) {
      FloatLanes sum;
      DoubleLanes term;
      std::memcpy(&sum, sums + first, sizeof sum);
      std::memcpy(&term, column.data() + first, sizeof term);
      sum = __builtin_convertvector(term + __builtin_convertvector(sum, DoubleLanes), FloatLanes);
      std::memcpy(sums + first, &sum, sizeof sum);
    }
  }
}

#if defined(__x86_64__)
__attribute__((target("avx512f"))) void avx512BoundSums(const BoundColumns& columns, float* sums) {
  const int padded = (columns.speciesCount + kLanes - 1) / kLanes * kLanes;
  std::fill_n(sums, padded, 0.0f);
  for (const auto& column : columns.terms) {
    for (int first = 0; first < padded; first += kLanes) {
      const __m512d sum = _mm512_add_pd(_mm512_loadu_pd(column.data() + first),
                                        _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(sums + first)));
      _mm256_storeu_ps(sums + first, _mm512_maskz_cvtpd_ps(0xFF, sum));
    }
  }
}
#endif

void boundSums(const BoundColumns& columns, float* sums) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f")) return avx512BoundSums(columns, sums);
#endif
  packedBoundSums(columns, sums);
}

void boundScores(const BoundColumns& columns, float* scores) {
  boundSums(columns, scores);
  const std::span<float> species(scores, static_cast<std::size_t>(columns.speciesCount));
  singlePrecisionExponentials(species, species);
  float total = 0.0f;
  for (float power : species) total = power + total;
  const int padded = (columns.speciesCount + kLanes - 1) / kLanes * kLanes;
  for (int first = 0; first < padded; first += kLanes) {
    FloatLanes lanes;
    std::memcpy(&lanes, scores + first, sizeof lanes);
    lanes /= total;
    std::memcpy(scores + first, &lanes, sizeof lanes);
  }
}

// On the bundled matrix the raw scores reach 105, above the range of the
// exponentials in single precision: there the bound runs on the scores less
// 28, the seven steps the window takes, which change none of its work.
void BM_scoringBound(benchmark::State& state, Matrix matrix) {
  const ReferenceDatabase& database = matrix();
  const TestResults results = resultsOf(codesOf(matrix, kEveryTestDone));
  BoundColumns columns = boundColumns(database, results);
  if (!columns.terms.empty()) {
    for (double& term : columns.terms.front()) term -= 28.0;
  }
  alignas(64) std::array<float, kPaddedSpecies> scores{};
  for (auto _ : state) {
    boundScores(columns, scores.data());
    benchmark::DoNotOptimize(scores.data());
    benchmark::ClobberMemory();
  }
  perCell(state, database);
}

// --- Loading and names -------------------------------------------------------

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
  const ReferenceDatabase& database = bundled();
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
constexpr int kLongestList = 100;

CandidateList hundredCandidates(const ReferenceDatabase& database) {
  CandidateList candidates;
  candidates.count = kLongestList;
  const int first = database.speciesCount() - candidates.count + 1;
  for (int row = 1; row <= candidates.count; ++row) {
    candidates.setRow(row, 0.01f, static_cast<float>(first + row - 1));
  }
  return candidates;
}

void BM_printDiagnosis(benchmark::State& state, Matrix matrix) {
  const ReferenceDatabase& database = matrix();
  const TestResults results = resultsOf(codesOf(matrix, kEveryTestDone));
  const CandidateList candidates = hundredCandidates(database);
  SpeciesCatalogue catalogue;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = std::make_unique<BenchConsole>();
    screen->keys.type(" ");  // the key for the report's pause
    state.ResumeTiming();
    std::string bestSpeciesName =
        printDiagnosis(screen->console, catalogue, database, results, candidates);
    benchmark::DoNotOptimize(bestSpeciesName);
  }
}

// The reference for the report's name lookups: the same 100 names, each
// looked up from the start of the name file with one open, one read of the
// whole file and one close, the name found by its line ends (which is all the
// bundled file needs), as fast as a lookup that caches nothing can be.
std::string wholeFileLookup(const std::filesystem::path& path, std::vector<char>& buffer,
                            int species) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  const ssize_t count = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (count < 0) throw std::runtime_error("cannot read " + path.string());
  const char* at = buffer.data();
  const char* end = at + count;
  for (int line = 1; line < species && at < end; ++line) {
    const void* lineEnd = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    at = lineEnd ? static_cast<const char*>(lineEnd) + 1 : end;
  }
  const void* nameEnd = std::memchr(at, '\r', static_cast<std::size_t>(end - at));
  return std::string(at, nameEnd ? static_cast<const char*>(nameEnd) : end);
}

void BM_wholeFileReadPerLookup(benchmark::State& state) {
  const std::filesystem::path path = bundledDirectory() / selectGroupRow(kLargestGroup).nameFile;
  std::vector<char> buffer(static_cast<std::size_t>(std::filesystem::file_size(path)) + 1);
  const CandidateList candidates = hundredCandidates(bundled());
  for (auto _ : state) {
    for (int row = 1; row <= candidates.count; ++row) {
      std::string name = wholeFileLookup(path, buffer, candidates.species(row));
      benchmark::DoNotOptimize(name);
    }
  }
}

// clang-format off
BENCHMARK_CAPTURE(BM_scoreSpecies, bundled/everyTestDone, bundled, kEveryTestDone);
BENCHMARK_CAPTURE(BM_scoreSpecies, bundled/halfNotDone, bundled, kHalfNotDone);
BENCHMARK_CAPTURE(BM_scoringBound, bundled, bundled);
BENCHMARK_CAPTURE(BM_scoreSpecies, laboratory/everyTestDone, laboratory, kEveryTestDone);
BENCHMARK_CAPTURE(BM_scoreSpecies, laboratory/halfNotDone, laboratory, kHalfNotDone);
BENCHMARK_CAPTURE(BM_scoringBound, laboratory, laboratory);
BENCHMARK_CAPTURE(BM_scoreSpeciesAfterLoad, laboratory, laboratory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_loadReferenceDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lookupSpeciesName)->Arg(kSpeciesCapacity)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_printDiagnosis, bundled, bundled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_printDiagnosis, laboratory, laboratory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_wholeFileReadPerLookup)->Unit(benchmark::kMillisecond);
// clang-format on

// --- For the peers -----------------------------------------------------------

constexpr int kSeededIsolates = 1000;
constexpr unsigned kIsolateSeed = 2026;

// Isolates of species drawn at random: each result "+" with the species'
// probability, and each test not done with a chance of `notDonePercent`
// (drawn only when it is above 0, so that the isolates with every test done
// stay what they were). Plain modulo keeps the draw alike everywhere.
class IsolateDraw {
 public:
  explicit IsolateDraw(const ReferenceDatabase& database, int notDonePercent = 0)
      : database_(database), notDonePercent_(notDonePercent) {}
  std::string next() {
    const int species =
        static_cast<int>(random_() % static_cast<unsigned>(database_.speciesCount())) + 1;
    std::string codes;
    for (int test = 1; test <= database_.testCount(); ++test) {
      codes += static_cast<int>(random_() % 100) < database_.percent.at(species, test) ? '+' : '-';
      if (notDonePercent_ > 0 && static_cast<int>(random_() % 100) < notDonePercent_)
        codes.back() = '0';
    }
    return codes;
  }

 private:
  const ReferenceDatabase& database_;
  int notDonePercent_;
  std::mt19937 random_{kIsolateSeed};
};

std::vector<std::string> seededIsolates(const ReferenceDatabase& database) {
  IsolateDraw draw(database);
  std::vector<std::string> isolates;
  for (int isolate = 0; isolate < kSeededIsolates; ++isolate) isolates.push_back(draw.next());
  return isolates;
}

Matrix matrixNamed(std::string_view name) {
  if (name == "bundled") return bundled;
  if (name == "laboratory") return laboratory;
  throw std::runtime_error("no matrix named " + std::string(name));
}

// "ISO-0000001,<codes>" and so on, one isolate a line.
void writeIsolates(std::string_view matrixName, long count, int notDonePercent) {
  if (notDonePercent < 0 || notDonePercent > 100)
    throw std::runtime_error("the share of tests not done is a percentage");
  IsolateDraw draw(matrixNamed(matrixName)(), notDonePercent);
  std::string rows;
  for (long isolate = 1; isolate <= count; ++isolate) {
    char designation[32];
    std::snprintf(designation, sizeof designation, "ISO-%07ld,", isolate);
    rows += designation + draw.next() + "\n";
    if (rows.size() > (1 << 16)) {
      std::fwrite(rows.data(), 1, rows.size(), stdout);
      rows.clear();
    }
  }
  std::fwrite(rows.data(), 1, rows.size(), stdout);
  if (std::fflush(stdout) != 0) throw std::runtime_error("cannot write the isolates");
}

// The seconds that scoreSpecies alone takes for the isolates of a file as
// --isolates writes them ("designation,codes" lines), read and parsed
// first; printed as JSON for bench/batch_run.py.
void scoreIsolates(std::string_view matrixName, const std::filesystem::path& file) {
  const ReferenceDatabase& matrix = matrixNamed(matrixName)();
  std::ifstream in(file);
  std::vector<TestResults> isolates;
  for (std::string line; std::getline(in, line);) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) throw std::runtime_error("not an isolate: " + line);
    isolates.push_back(resultsOf(std::string_view(line).substr(comma + 1)));
  }
  if (in.bad() || isolates.empty()) throw std::runtime_error("cannot read " + file.string());
  CandidateList candidates;
  long candidateRows = 0;  // used, so that no scoring can be left out
  const auto start = std::chrono::steady_clock::now();
  for (const TestResults& isolate : isolates) {
    scoreSpecies(matrix, isolate, candidates);
    candidateRows += candidates.count;
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("{\"isolates\": %zu, \"candidate_rows\": %ld, \"seconds\": %.6f}\n", isolates.size(),
              candidateRows, seconds.count());
}

// One block per isolate: "isolate <matrix> <name> <codes>", one "<species>
// <score>" line per candidate, best first, the score with enough digits to
// give the float back exactly, then "end". The named isolates are the ones
// timed; the seeded ones, named "seeded", are only checked.
void printCandidates() {
  const std::pair<const char*, Matrix> matrices[] = {{"bundled", bundled},
                                                     {"laboratory", laboratory}};
  for (const auto& [matrixName, matrix] : matrices) {
    std::vector<std::pair<std::string, std::string>> isolates;
    for (const Isolate& isolate : {kEveryTestDone, kHalfNotDone})
      isolates.emplace_back(isolate.name, codesOf(matrix, isolate));
    for (const std::string& codes : seededIsolates(matrix()))
      isolates.emplace_back("seeded", codes);
    for (const auto& [name, codes] : isolates) {
      CandidateList candidates;
      scoreSpecies(matrix(), resultsOf(codes), candidates);
      std::printf("isolate %s %s %s\n", matrixName, name.c_str(), codes.c_str());
      for (int row = 1; row <= candidates.count; ++row) {
        std::printf("%d %.9g\n", candidates.species(row),
                    static_cast<double>(candidates.score(row)));
      }
      std::printf("end\n");
    }
  }
}

// The laboratory's matrix in the data base format (every value a field, one
// species a line), beside copies of the bundled name and test files.
void writeLaboratoryData(const std::filesystem::path& directory) {
  const GroupRow& group = selectGroupRow(kLargestGroup);
  std::filesystem::create_directories(directory);
  for (std::string_view file : {group.nameFile, group.testFile}) {
    std::filesystem::copy_file(bundledDirectory() / file, directory / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::ofstream matrixFile(directory / group.matrixFile, std::ios::binary);
  const ReferenceDatabase& database = laboratory();
  for (int species = 1; species <= database.speciesCount(); ++species) {
    for (int test = 1; test <= database.testCount(); ++test) {
      matrixFile << database.percent.at(species, test)
                 << (test < database.testCount() ? "," : "\r\n");
    }
  }
  if (!matrixFile.flush())
    throw std::runtime_error("cannot write " + (directory / group.matrixFile).string());
}

// Every float of the window, -80..80, as the scoring exponentiates it
// against the float nearest to std::exp's double: the one claim of the
// scoring's arithmetic that the tests check only on samples.
int checkExponentials() {
  constexpr std::size_t kChunk = 1 << 16;
  std::vector<float> exponents(kChunk);
  std::vector<float> powers(kChunk);
  const uint32_t eighty = std::bit_cast<uint32_t>(80.0f);
  uint64_t checked = 0;
  uint64_t differing = 0;
  for (uint32_t sign : {0u, 0x80000000u}) {
    for (uint64_t bits = 0; bits <= eighty;) {
      std::size_t count = 0;
      for (; count < kChunk && bits <= eighty; ++count, ++bits) {
        exponents[count] = std::bit_cast<float>(static_cast<uint32_t>(bits) | sign);
      }
      singlePrecisionExponentials(std::span(exponents.data(), count),
                                  std::span(powers.data(), count));
      for (std::size_t i = 0; i < count; ++i) {
        const auto plain = static_cast<float>(std::exp(static_cast<double>(exponents[i])));
        if (std::bit_cast<uint32_t>(plain) != std::bit_cast<uint32_t>(powers[i])) {
          if (differing++ < 10)
            std::printf("e^%a: %a, std::exp %a\n", exponents[i], powers[i], plain);
        }
      }
      checked += count;
    }
  }
  std::printf("exponentials: %llu floats of -80..80, %llu differing from std::exp's\n",
              static_cast<unsigned long long>(checked), static_cast<unsigned long long>(differing));
  return differing == 0 ? 0 : 1;
}

}  // namespace
}  // namespace korvid

int main(int argc, char** argv) {
  try {
    if (argc == 2 && std::string_view(argv[1]) == "--candidates") {
      korvid::printCandidates();
      return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--check-exponentials")
      return korvid::checkExponentials();
    if ((argc == 4 || argc == 5) && std::string_view(argv[1]) == "--isolates") {
      korvid::writeIsolates(argv[2], std::stol(argv[3]), argc == 5 ? std::stoi(argv[4]) : 0);
      return 0;
    }
    if (argc == 4 && std::string_view(argv[1]) == "--score-isolates") {
      korvid::scoreIsolates(argv[2], argv[3]);
      return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--laboratory-data") {
      korvid::writeLaboratoryData(argv[2]);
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
