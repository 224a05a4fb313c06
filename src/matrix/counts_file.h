// The counts behind a matrix file's values, as `build --counts FILE` writes
// them: a header row "species", "test", "positive", "tested", then one row
// per species and test of the matrix, the strains positive and the strains
// tested. The data base files have no room for them; check, evaluate and
// plot read them beside the matrix they describe.
#ifndef KORVID_MATRIX_COUNTS_FILE_H_
#define KORVID_MATRIX_COUNTS_FILE_H_

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matrix/matrix_commands.h"

namespace korvid {

struct MatrixFile;

// A value resting on fewer strains tested than this can take only a few
// values and moves by large steps with each strain: of 3 strains only 1,
// 33, 67 or 99, of 4 only 1, 25, 50, 75 or 99. From 5 on the steps are at
// most 20 points; evaluate and plot point out the values below.
inline constexpr int kFewStrains = 5;

// The most strains a count may give: far more than a laboratory types of
// one species, and few enough that a percentage of them is computed in int.
inline constexpr int kMostCountedStrains = 10'000'000;

// Per species and test of a matrix, the strains positive and tested.
class MatrixCounts {
 public:
  MatrixCounts(int speciesCount, int testCount);
  int speciesCount() const { return speciesCount_; }
  int testCount() const { return testCount_; }
  int positive(int species, int test) const { return positive_[index(species, test)]; }
  int tested(int species, int test) const { return tested_[index(species, test)]; }
  void set(int species, int test, int positive, int tested);

  // The strains the species' values rest on: the most tested in any one of
  // its tests (a strain tested in none is counted nowhere).
  int strainsTested(int species) const;
  // Whether the value rests on some strains, but fewer than kFewStrains; a
  // value of no strain tested is not known, not resting on few.
  bool restsOnFew(int species, int test) const {
    const int strains = tested(species, test);
    return strains > 0 && strains < kFewStrains;
  }
  // How many of the species' values rest on few strains.
  int fewStrainValues(int species) const;

 private:
  std::size_t index(int species, int test) const {
    return static_cast<std::size_t>(species - 1) * static_cast<std::size_t>(testCount_) +
           static_cast<std::size_t>(test - 1);
  }
  int speciesCount_;
  int testCount_;
  std::vector<int> positive_;
  std::vector<int> tested_;
};

// A counts file read against its matrix: the counts, and every fault with
// its row and column (column 0: the row as a whole). Each species and test
// of the matrix must have exactly one row, its names as the matrix gives
// them (converted to code page 437 as the matrix's are), positive and
// tested whole numbers with 0 <= positive <= tested <= kMostCountedStrains,
// and each value of the matrix must be the one build makes of its counts
// (builtPercent): "?" exactly where no strain was tested. The file holds at
// most a row per cell of the matrix and its header: it is read no further
// than the first row past them, which is a fault. Of the faults the first
// kListedCsvFaults are kept and the rest counted, so that the memory
// taken is bounded by the matrix, not by the file. A file with any fault
// describes nothing.
struct ReadCounts {
  MatrixCounts counts;
  std::vector<CsvFinding> errors;
  std::size_t unkeptErrors = 0;
};
ReadCounts parseCountsCsv(std::string_view csv, const MatrixFile& matrix);

// The counts file read as parseCountsCsv reads its text, a record at a
// time, in memory bounded by the matrix and the CSV reader's limits
// whatever the size of the file; or nothing after saying on `err` why it
// cannot be read: it cannot be opened or read, is UTF-16 or UTF-32, or runs
// on in one row past what any row within the CSV reader's limits can hold
// (a device without end, such as /dev/zero).
std::optional<ReadCounts> readCountsFile(const std::filesystem::path& file,
                                         const MatrixFile& matrix, std::ostream& err);

struct CountsFile {
  std::filesystem::path path;  // as given
  std::string label;           // its name for headings and messages (visiblePath)
  MatrixCounts counts;
};

// The counts of `file` against `matrix`, or nothing after saying why not on
// `err`: the file cannot be read (readCountsFile), or its faults and its
// refusal.
std::unique_ptr<CountsFile> readCountsFileOrReport(const std::filesystem::path& file,
                                                   const MatrixFile& matrix, std::ostream& err);

}  // namespace korvid

#endif  // KORVID_MATRIX_COUNTS_FILE_H_
