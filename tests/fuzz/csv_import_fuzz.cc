// A group's data base as CSV, read as import reads it, over arbitrary
// bytes. The first byte chooses the group's shape (1 to 4 species, 1 to 3
// tests), the rest is the file. Properties: a file that import accepts,
// written as the three data base files, loads with the program's own
// loader to the same names and percentages; exported again, it is accepted
// again as the same data base.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "matrix/database_text.h"
#include "matrix/group_files.h"
#include "matrix/matrix_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvid;
  if (size == 0) return 0;
  GroupRow row{"FZORG.DAT", "FZTES.DAT", "FZIDAT.DAT", static_cast<int16_t>(1 + (data[0] & 3)),
               static_cast<int16_t>(1 + (data[0] >> 2) % 3)};
  // Read from the input's own bytes, so that a read past them is seen.
  ImportedMatrix imported =
      parseMatrixCsv(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), row);
  if (!imported.errors.empty()) return 0;
  const GroupMatrix& matrix = imported.matrix;
  FUZZ_CHECK(matrix.speciesNames.size() == static_cast<std::size_t>(row.speciesCount));
  FUZZ_CHECK(matrix.testNames.size() == static_cast<std::size_t>(row.testCount));

  writeFuzzFile(row.nameFile, nameFileText(matrix.speciesNames));
  writeFuzzFile(row.testFile, nameFileText(matrix.testNames));
  writeFuzzFile(row.matrixFile, matrixFileText(matrix.percent));
  DataDirectory directory(fuzzDirectory());
  std::unique_ptr<LoadedGroup> loaded;
  try {
    loaded = readGroup(directory, row);
  } catch (const GroupReadError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    FUZZ_CHECK(!"an accepted file loads");
  }
  FUZZ_CHECK(loaded->matrix.speciesNames == matrix.speciesNames);
  FUZZ_CHECK(loaded->matrix.testNames == matrix.testNames);
  FUZZ_CHECK(loaded->matrix.percent == matrix.percent);

  std::istringstream in;
  std::ostringstream out, err;
  FUZZ_CHECK(exportGroup(ToolGroup{row, "Group F"}, directory, {in, out, err}) == kToolSuccess);
  ImportedMatrix again = parseMatrixCsv(out.str(), row);
  FUZZ_CHECK(again.errors.empty());
  FUZZ_CHECK(again.matrix.speciesNames == matrix.speciesNames);
  FUZZ_CHECK(again.matrix.testNames == matrix.testNames);
  FUZZ_CHECK(again.matrix.percent == matrix.percent);
  return 0;
}
