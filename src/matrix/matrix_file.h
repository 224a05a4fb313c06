// A laboratory's own matrix read from a CSV file in place of a group's data
// base (--matrix FILE.csv): any number of species and tests up to
// kLargestMatrixSpecies by kLargestMatrixTests, laid out as export writes a
// group's, and scored with the program's arithmetic all the same.
#ifndef KORVID_MATRIX_MATRIX_FILE_H_
#define KORVID_MATRIX_MATRIX_FILE_H_

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/percent_view.h"
#include "matrix/database_text.h"

namespace korvid {

struct ImportedMatrix;

struct MatrixFile {
  std::filesystem::path path;  // as given
  std::string label;           // its name for titles and messages (visiblePath)
  GroupMatrix matrix;          // names in code page 437; percentages with "?" read as 50
  std::vector<std::vector<bool>> notKnown;  // [s - 1][t - 1]: the cell was "?"
  PercentTable percent;
};

// The file read and checked as import checks a group's CSV, but of its own
// size; or nothing, after each fault (with its row and column) and the
// refusal were written to `err`.
std::unique_ptr<MatrixFile> readMatrixFileOrReport(const std::filesystem::path& file,
                                                   std::ostream& err);

// The matrix file of a CSV that parseMatrixCsv read without fault from
// `file`.
std::unique_ptr<MatrixFile> matrixFileOf(const std::filesystem::path& file,
                                         ImportedMatrix&& imported);

// The text of a CSV file (a matrix's or strain records'), read as a matrix
// file is, or nothing after saying on `err` why not: it cannot be read, is
// larger than any matrix file, or is UTF-16 or UTF-32, not UTF-8.
std::optional<std::string> readCsvFileOrReport(const std::filesystem::path& file,
                                               std::ostream& err);

// Why the output file cannot be written: it is the input (`what`, e.g.
// "the matrix file", at `input`) by whatever name or link, which it would
// replace; nothing when it is another file or none is given.
std::optional<std::string> outputOverInput(const std::filesystem::path& output,
                                           const std::filesystem::path& input,
                                           std::string_view what);

// The table of a matrix's percentages, [s - 1][t - 1].
PercentTable percentTableOf(const std::vector<std::vector<int16_t>>& percent);

}  // namespace korvid

#endif  // KORVID_MATRIX_MATRIX_FILE_H_
