#include "matrix/counts_file.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "matrix/csv.h"
#include "matrix/database_text.h"
#include "matrix/group_files.h"
#include "matrix/matrix_file.h"
#include "matrix/strain_records.h"
#include "platform/numbering.h"
#include "platform/visible_text.h"

namespace korvid {

MatrixCounts::MatrixCounts(int speciesCount, int testCount)
    : speciesCount_(speciesCount),
      testCount_(testCount),
      positive_(static_cast<std::size_t>(speciesCount) * static_cast<std::size_t>(testCount)),
      tested_(positive_.size()) {}

void MatrixCounts::set(int species, int test, int positive, int tested) {
  positive_[index(species, test)] = positive;
  tested_[index(species, test)] = tested;
}

int MatrixCounts::strainsTested(int species) const {
  int most = 0;
  for (int test = 1; test <= testCount_; ++test) most = std::max(most, tested(species, test));
  return most;
}

int MatrixCounts::fewStrainValues(int species) const {
  int few = 0;
  for (int test = 1; test <= testCount_; ++test)
    if (restsOnFew(species, test)) ++few;
  return few;
}

namespace {

constexpr std::string_view kHeader[] = {"species", "test", "positive", "tested"};
constexpr std::size_t kColumns = std::size(kHeader);

// Of the cells without a row, how many are named one by one; the rest are
// counted in one fault, which the report's first 50 faults then still
// hold, and a file of a header alone against the largest matrix does not
// make a fault of each of its cells.
constexpr int kListedMissingRows = 10;

// A count of strains: decimal digits alone, at most kMostCountedStrains.
std::optional<int> parseCount(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
  if (text.size() > std::to_string(kMostCountedStrains).size()) return std::nullopt;
  const int value = std::stoi(std::string(text));
  if (value > kMostCountedStrains) return std::nullopt;
  return value;
}

// What the counts give as a matrix cell writes it: "?" for no strain tested.
std::string valueText(std::optional<int16_t> percent) {
  return percent ? std::to_string(*percent) : std::string(kNotKnownCell);
}

class CountsParser {
 public:
  CountsParser(const MatrixFile& matrix, ReadCounts& into)
      : matrix_(matrix),
        into_(into),
        speciesCount_(static_cast<int>(matrix.matrix.speciesNames.size())),
        testCount_(static_cast<int>(matrix.matrix.testNames.size())),
        rowOfCell_(static_cast<std::size_t>(speciesCount_) * static_cast<std::size_t>(testCount_)) {
    for (int s = 1; s <= speciesCount_; ++s)
      species_.emplace(numbered(matrix.matrix.speciesNames, s), s);
    for (int t = 1; t <= testCount_; ++t) tests_.emplace(numbered(matrix.matrix.testNames, t), t);
  }

  void parse(std::string_view csv) {
    CsvReader reader(csv);
    std::optional<CsvRecord> header = reader.next();
    if (!header || !header->error.empty() ||
        !std::equal(header->fields.begin(), header->fields.end(), std::begin(kHeader),
                    std::end(kHeader))) {
      error(1, 0,
            "the header row must be \"species\", \"test\", \"positive\", \"tested\", as build "
            "--counts writes it");
      return;
    }
    int row = 1;
    while (std::optional<CsvRecord> record = reader.next()) parseRow(++row, *record);
    reportMissingRows(row + 1);
  }

 private:
  void error(int row, int column, std::string message) {
    into_.errors.push_back({row, column, std::move(message)});
  }

  // The number of the species or test named by the cell, or 0 with the
  // fault recorded.
  int lookUp(int row, int column, const std::string& cell, const std::map<std::string, int>& names,
             std::string_view kind) {
    Cp437Text text = utf8ToCp437(spreadsheetText(cell));
    if (!text.error.empty()) {
      error(row, column, text.error);
      return 0;
    }
    auto found = names.find(text.text);
    if (found != names.end()) return found->second;
    error(row, column,
          std::string(kind) + " " + quotedName(text.text) + " is not in " + matrix_.label);
    return 0;
  }

  std::optional<int> count(int row, int column, const std::string& cell) {
    std::optional<int> value = parseCount(cell);
    if (!value)
      error(row, column,
            quotedCell(cell) + " is not a whole number of strains from 0 to " +
                std::to_string(kMostCountedStrains));
    return value;
  }

  void parseRow(int row, const CsvRecord& record) {
    if (!record.error.empty()) {
      error(row, static_cast<int>(record.fields.size()) + 1, record.error);
      return;
    }
    if (record.fields.size() == 1 && record.fields.front().empty()) return;  // an empty line
    if (record.fields.size() != kColumns) {
      error(row, static_cast<int>(std::min(record.fields.size(), kColumns)) + 1,
            "the row has " + std::to_string(record.fields.size()) +
                " columns, not 4 (species, test, positive, tested)");
      return;
    }
    const int species = lookUp(row, 1, record.fields[0], species_, "the species");
    const int test = lookUp(row, 2, record.fields[1], tests_, "the test");
    const std::optional<int> positive = count(row, 3, record.fields[2]);
    const std::optional<int> tested = count(row, 4, record.fields[3]);
    if (positive && tested && *positive > *tested)
      error(row, 3,
            std::to_string(*positive) + " positive of " + std::to_string(*tested) +
                " tested: more than were tested");
    if (species == 0 || test == 0) return;
    int& earlier = rowOfCell_[cellIndex(species, test)];
    if (earlier != 0) {
      error(row, 1, cellName(species, test) + " is also in row " + std::to_string(earlier));
      return;
    }
    earlier = row;
    if (!positive || !tested || *positive > *tested) return;
    into_.counts.set(species, test, *positive, *tested);
    checkValue(row, species, test, *positive, *tested);
  }

  // The matrix's value must be the one build makes of the counts.
  void checkValue(int row, int species, int test, int positive, int tested) {
    const bool notKnown = matrix_.notKnown[indexOf(species)][indexOf(test)];
    const std::optional<int16_t> given = builtPercent(positive, tested);
    const std::string held =
        notKnown ? std::string(kNotKnownCell) : std::to_string(matrix_.percent.at(species, test));
    if (held == valueText(given)) return;
    const std::string counts = tested == 0
                                   ? "no strain tested gives " + valueText(given)
                                   : std::to_string(positive) + " of " + std::to_string(tested) +
                                         " strains positive give " + valueText(given);
    error(row, 0,
          matrix_.label + " holds " + held + " for " + cellName(species, test) + "; " + counts);
  }

  void reportMissingRows(int row) {
    int missing = 0;
    for (int species = 1; species <= speciesCount_; ++species)
      for (int test = 1; test <= testCount_; ++test) {
        if (rowOfCell_[cellIndex(species, test)] != 0) continue;
        if (++missing <= kListedMissingRows)
          error(row, 0, "no row for " + cellName(species, test) + " of " + matrix_.label);
      }
    if (missing > kListedMissingRows)
      error(row, 0,
            "no row for " + std::to_string(missing - kListedMissingRows) + " more cells of " +
                matrix_.label);
  }

  std::size_t cellIndex(int species, int test) const {
    return indexOf(species) * static_cast<std::size_t>(testCount_) + indexOf(test);
  }

  std::string cellName(int species, int test) const {
    return quotedName(numbered(matrix_.matrix.speciesNames, species)) + " in " +
           quotedName(numbered(matrix_.matrix.testNames, test));
  }

  const MatrixFile& matrix_;
  ReadCounts& into_;
  int speciesCount_;
  int testCount_;
  std::map<std::string, int> species_;
  std::map<std::string, int> tests_;
  std::vector<int> rowOfCell_;  // the row of each cell's counts, 0 before it is met
};

}  // namespace

ReadCounts parseCountsCsv(std::string_view csv, const MatrixFile& matrix) {
  ReadCounts read{MatrixCounts(static_cast<int>(matrix.matrix.speciesNames.size()),
                               static_cast<int>(matrix.matrix.testNames.size())),
                  {}};
  CountsParser(matrix, read).parse(csv);
  return read;
}

std::unique_ptr<CountsFile> readCountsFileOrReport(const std::filesystem::path& file,
                                                   const MatrixFile& matrix, std::ostream& err) {
  const std::string name = visiblePath(file);
  std::optional<std::string> csv = readCsvFileOrReport(file, err);
  if (!csv) return nullptr;
  ReadCounts read = parseCountsCsv(*csv, matrix);
  if (!reportCsvFindings(name, {}, read.errors, err)) {
    reportFailure(err, name + " refused");
    return nullptr;
  }
  return std::make_unique<CountsFile>(CountsFile{file, name, std::move(read.counts)});
}

}  // namespace korvid
