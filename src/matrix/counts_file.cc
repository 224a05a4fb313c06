#include "matrix/counts_file.h"

#include <algorithm>
#include <cstdint>
#include <istream>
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

// The most bytes a record takes within the CSV reader's limits:
// kMostCsvFields fields of kLongestCsvField characters of at most four
// bytes each (a doubled double quote is one character of two), each field
// enclosed in double quotes and followed by a comma, the record ended by
// CR LF, and before the first a byte order mark. A record that runs on past
// them is more than the reader can keep of any record, and the file is read
// no further: a device or a FIFO without end gets an answer.
constexpr std::uint64_t kLongestRecordBytes = kMostCsvFields * (4 * kLongestCsvField + 3) + 2 + 3;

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
  // `file`, when given, is the stream the records are read from, allowed a
  // record's bytes at a time.
  CountsParser(const MatrixFile& matrix, ReadCounts& into, BoundedFileBuffer* file = nullptr)
      : matrix_(matrix),
        file_(file),
        into_(into),
        speciesCount_(static_cast<int>(matrix.matrix.speciesNames.size())),
        testCount_(static_cast<int>(matrix.matrix.testNames.size())),
        rowOfCell_(static_cast<std::size_t>(speciesCount_) * static_cast<std::size_t>(testCount_)) {
    for (int s = 1; s <= speciesCount_; ++s)
      species_.emplace(numbered(matrix.matrix.speciesNames, s), s);
    for (int t = 1; t <= testCount_; ++t) tests_.emplace(numbered(matrix.matrix.testNames, t), t);
  }

  // Reads the records up to the first row past the header and a row per
  // cell, which is read as any other and is a fault: nothing when the file
  // was read so far or to its end, the row at which it stopped short of the
  // end of a record otherwise.
  std::optional<int> parse(CsvReader& reader) {
    allowRecord();
    std::optional<CsvRecord> header = reader.next();
    if (stoppedShort()) return 1;
    if (!header || !header->error.empty() ||
        !std::equal(header->fields.begin(), header->fields.end(), std::begin(kHeader),
                    std::end(kHeader))) {
      error(1, 0,
            "the header row must be \"species\", \"test\", \"positive\", \"tested\", as build "
            "--counts writes it");
      return std::nullopt;
    }
    const std::size_t cells = rowOfCell_.size();
    CsvRecord record;
    int row = 1;
    // Empty lines are passed over, as the other readers pass them over, and
    // do not count towards the rows the file may hold.
    std::size_t rowsOfCounts = 0;
    while (true) {
      allowRecord();
      if (!reader.next(record)) break;
      ++row;
      if (stoppedShort()) return row;
      if (record.isEmptyLine()) continue;
      parseRow(row, record);
      if (++rowsOfCounts > cells) {
        error(row, 0,
              "more rows than the header and one for each of the " + std::to_string(cells) +
                  " cells of " + matrix_.label + "; the file is read no further");
        return std::nullopt;
      }
    }
    reportMissingRows(row + 1);
    return std::nullopt;
  }

 private:
  void error(int row, int column, std::string message) {
    if (into_.errors.size() < kListedCsvFaults)
      into_.errors.push_back({row, column, std::move(message)});
    else
      ++into_.unkeptErrors;
  }

  void allowRecord() {
    if (file_) file_->allowMore(kLongestRecordBytes);
  }
  bool stoppedShort() const { return file_ && file_->stoppedShort(); }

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
  BoundedFileBuffer* file_;
  ReadCounts& into_;
  int speciesCount_;
  int testCount_;
  std::map<std::string, int> species_;
  std::map<std::string, int> tests_;
  std::vector<int> rowOfCell_;  // the row of each cell's counts, 0 before it is met
};

// No counts yet, of the matrix's size.
ReadCounts noCounts(const MatrixFile& matrix) {
  return {MatrixCounts(static_cast<int>(matrix.matrix.speciesNames.size()),
                       static_cast<int>(matrix.matrix.testNames.size())),
          {}};
}

}  // namespace

ReadCounts parseCountsCsv(std::string_view csv, const MatrixFile& matrix) {
  ReadCounts read = noCounts(matrix);
  CsvReader reader(csv);
  CountsParser(matrix, read).parse(reader);
  return read;
}

std::optional<ReadCounts> readCountsFile(const std::filesystem::path& file,
                                         const MatrixFile& matrix, std::ostream& err) {
  const std::string name = visiblePath(file);
  BoundedFileBuffer bytes(file);
  auto cannotRead = [&](const std::string& why) {
    reportFailure(err, "cannot read " + name + ": " + why);
    return std::nullopt;
  };
  // The reader takes the byte order mark and the first bytes at once.
  bytes.allowMore(kLongestRecordBytes);
  std::istream in(&bytes);
  CsvReader reader(in);
  std::optional<std::string_view> encoding = reader.wideEncoding();
  if (bytes.fault()) return cannotRead(*bytes.fault());
  if (encoding) {
    reportFailure(err, wideEncodingFault(name, *encoding));
    return std::nullopt;
  }
  ReadCounts read = noCounts(matrix);
  const std::optional<int> cut = CountsParser(matrix, read, &bytes).parse(reader);
  if (bytes.fault()) return cannotRead(*bytes.fault());
  if (cut)
    return cannotRead("row " + std::to_string(*cut) + " runs on past " +
                      std::to_string(kLongestRecordBytes) + " bytes, more than a row of " +
                      std::to_string(kMostCsvFields) + " cells of " +
                      std::to_string(kLongestCsvField) + " characters can take");
  return read;
}

std::unique_ptr<CountsFile> readCountsFileOrReport(const std::filesystem::path& file,
                                                   const MatrixFile& matrix, std::ostream& err) {
  std::optional<ReadCounts> read = readCountsFile(file, matrix, err);
  if (!read) return nullptr;
  const std::string name = visiblePath(file);
  if (!reportCsvFindings(name, {}, read->errors, read->unkeptErrors, err)) {
    reportFailure(err, name + " refused");
    return nullptr;
  }
  return std::make_unique<CountsFile>(CountsFile{file, name, std::move(read->counts)});
}

}  // namespace korvid
