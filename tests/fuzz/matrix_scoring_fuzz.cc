// An arbitrary group loaded with the program's own loader and scored. The
// first byte chooses the species count (1 to 8), the second the test count
// T (1 to 6), the next T bytes the isolate's results (+ and - as they are,
// any other byte 0); the rest is the test file up to the first NUL and
// the matrix file after it. Properties: a load
// fails only with a data base file's own errors; scoring fails only with
// "Illegal function call"; otherwise the candidates are distinct species
// of the group, best first, each scoring from 0.01 to 1, and together at
// most 1; the evaluation of a matrix within 0..100 ranks species within the
// group.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "identify/scoring.h"
#include "matrix/group_files.h"
#include "matrix/matrix_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvid;
  if (size < 2) return 0;
  GroupRow row{"FZORG.DAT", "FZTES.DAT", "FZIDAT.DAT", static_cast<int16_t>(1 + data[0] % 8),
               static_cast<int16_t>(1 + data[1] % 6)};
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (rest.size() < static_cast<std::size_t>(row.testCount)) return 0;
  TestResults results;
  for (int t = 1; t <= row.testCount; ++t) {
    char code = rest[static_cast<std::size_t>(t - 1)];
    results.set(t, code == '+' || code == '-' ? code : '0');
  }
  rest.remove_prefix(static_cast<std::size_t>(row.testCount));
  std::size_t split = std::min(rest.find('\0'), rest.size());
  writeFuzzFile(row.nameFile, "");
  writeFuzzFile(row.testFile, rest.substr(0, split));
  writeFuzzFile(row.matrixFile, rest.substr(std::min(split + 1, rest.size())));

  auto database = std::make_unique<ReferenceDatabase>();
  try {
    loadSilently(DataDirectory(fuzzDirectory()), row, *database);
  } catch (const RunTimeError& error) {
    FUZZ_CHECK(isFormatError(error.code()));
    return 0;
  }

  CandidateList candidates;
  try {
    scoreSpecies(*database, results, candidates);
  } catch (const RunTimeError& error) {
    FUZZ_CHECK(error.code() == ErrorCode::illegalFunctionCall);
    return 0;
  }
  FUZZ_CHECK(candidates.count >= 0 && candidates.count <= row.speciesCount);
  std::set<int> species;
  double total = 0.0;
  for (int rank = 1; rank <= candidates.count; ++rank) {
    float score = candidates.score(rank);
    FUZZ_CHECK(score >= 0.01F && score <= 1.0F);
    FUZZ_CHECK(rank == 1 || score <= candidates.score(rank - 1));
    FUZZ_CHECK(candidates.species(rank) >= 1 && candidates.species(rank) <= row.speciesCount);
    FUZZ_CHECK(species.insert(candidates.species(rank)).second);
    total += score;
  }
  FUZZ_CHECK(total <= 1.0001);

  if (unscorableMatrix(ToolGroup{row, "Group F"}, *database)) return 0;
  MatrixEvaluation evaluation = evaluateMatrix(database->percentView());
  FUZZ_CHECK(evaluation.species.size() == static_cast<std::size_t>(row.speciesCount));
  for (const SelfIdentification& self : evaluation.species) {
    FUZZ_CHECK(self.rank >= 0 && self.rank <= row.speciesCount);
    FUZZ_CHECK(self.identifiedAs >= 0 && self.identifiedAs <= row.speciesCount);
  }
  return 0;
}
