// A laboratory's strain records, the way to a matrix it can trust: one row
// per strain, its designation, its species and its result in each test
// (+, - or 0, not done). The matrix is built from them, a percentage per
// species and test from the strains of the species tested in the test, and
// validated strain by strain.
#ifndef KORVID_MATRIX_STRAIN_RECORDS_H_
#define KORVID_MATRIX_STRAIN_RECORDS_H_

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/percent_view.h"
#include "identify/test_results.h"
#include "matrix/counts_file.h"
#include "matrix/matrix_commands.h"

namespace korvid {

struct StrainRecord {
  std::string designation;  // UTF-8, as read
  int species = 0;          // numbered in the order of first appearance
  TestResults results;
  int row = 0;  // its row in the file, as a spreadsheet counts them
};

struct StrainRecords {
  std::vector<std::string> speciesNames;  // code page 437, in order of first appearance
  std::vector<std::string> testNames;     // code page 437
  std::vector<StrainRecord> strains;
};

// The file read: a header row "strain", "species" and the test names, then
// one row per strain, its designation, its species' name and its results,
// one column per test or one column of as many characters as there are
// tests. Empty lines are passed over. Every fault is given with its row and
// column; a file with any fault serves nothing.
struct ReadStrainRecords {
  StrainRecords records;
  std::vector<CsvFinding> errors;
};
ReadStrainRecords parseStrainRecords(std::string_view csv);

// The records of `csv` (the text of `file`), or nothing after its faults
// and its refusal were written to `err`.
std::unique_ptr<StrainRecords> strainRecordsOrReport(const std::string& file, std::string_view csv,
                                                     std::ostream& err);

// How many strains of each species were tested in each test, and how many
// of those were positive; and how many strains each species has.
class StrainCounts : public MatrixCounts {
 public:
  explicit StrainCounts(const StrainRecords& records);
  int strainsOf(int species) const { return strains_[static_cast<std::size_t>(species - 1)]; }

 private:
  std::vector<int> strains_;
};

// The percentage of a species in a test from its strains: 100 x positive /
// tested rounded to a whole number (halves up), 0 written as 1 and 100 as
// 99, since a logarithm of 0 would end every identification that meets it;
// nothing, not known, when no strain was tested.
std::optional<int16_t> builtPercent(int positive, int tested);

// The matrix built from the counts; a value not known is held as 50.
struct BuiltMatrix {
  PercentTable percent;
  std::vector<std::vector<bool>> notKnown;  // [s - 1][t - 1]
};
BuiltMatrix buildMatrix(const StrainCounts& counts);

// Species s's row built from its strains without `strain` (one of them),
// into `row` (T values).
void rowWithout(const StrainCounts& counts, const StrainRecord& strain, std::vector<int16_t>& row);

}  // namespace korvid

#endif  // KORVID_MATRIX_STRAIN_RECORDS_H_
