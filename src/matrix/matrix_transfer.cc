// Export of a group's data base as CSV, and its import back into the three
// data base files.
#include <algorithm>
#include <map>
#include <ostream>

#include "identify/report_layout.h"
#include "matrix/csv.h"
#include "matrix/database_text.h"
#include "matrix/evidence_shares.h"
#include "matrix/group_files.h"
#include "matrix/import_journal.h"
#include "matrix/matrix_commands.h"
#include "matrix/matrix_separation.h"
#include "platform/cp437.h"
#include "platform/run_time_error.h"
#include "platform/visible_text.h"

namespace korvid {
namespace {

// A whole number 0..100 written in decimal digits alone, or "?", not known,
// which the data base files hold as 50.
std::optional<int16_t> parsePercentage(std::string_view text) {
  // From here on "?" and a written 50 are the same number; parseSpecies keeps them apart by
  // looking at the cell's text again.
  if (text == kNotKnownCell) return static_cast<int16_t>(kUnknownPercent);
  // Signs, blanks and decimal points are refused here, so std::stoi below gets digits and nothing
  // else.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // Leading zeros go, but the last digit stays: "007" becomes "7", and "000", where no other digit
  // is found, becomes "0" rather than an empty text.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
  // The length is checked after the zeros are gone, so "0000100" is still 100, and before the
  // conversion, so a long run of digits cannot overflow std::stoi.
  if (text.size() > 3) return std::nullopt;
  int value = std::stoi(std::string(text));
  if (value > 100) return std::nullopt;
  return static_cast<int16_t>(value);
}

// Where a matrix of another size than the group's is used.
constexpr std::string_view kOtherSizes =
    "; a matrix of another size is read with --matrix FILE.csv by identify, evaluate, plot and "
    "validate";

// Reads a matrix CSV of the group's size or, without a group, of any size
// up to the largest a file may give.
class MatrixCsvParser {
 public:
  // A null `group` means a matrix of free size. The parser keeps a pointer and a reference, so the
  // group and `into` must outlive it.
  MatrixCsvParser(const GroupRow* group, ImportedMatrix& into) : group_(group), into_(into) {}

  // Faults are collected rather than stopping at the first, so one run can report many. The price
  // is that after an error the names, percentages and flags in `into_` may differ in length; the
  // matrix is fit for use only when `errors` is empty.
  void parse(std::string_view csv) {
    // Empty lines after the header are passed over (a spreadsheet may end
    // the file with one); the rows keep their numbers as the spreadsheet
    // counts them.
    std::vector<CsvRecord> all = readCsv(csv);
    // These are pointers into `all`, which must stay unchanged for as long as `records` is used.
    std::vector<std::pair<int, const CsvRecord*>> records;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const CsvRecord& record = all[i];
      // The first record is kept even when empty, so that records.front() is the header. With
      // records 1, 2, an empty one and 4, the rows kept are numbered 1, 2 and 4.
      if (i == 0 || !record.isEmptyLine()) records.push_back({static_cast<int>(i) + 1, &record});
    }
    if (records.empty()) {
      error(1, 0,
            "the file is empty: it needs a header row and " +
                (group_ ? std::to_string(group_->speciesCount) : std::string("one or more")) +
                " species rows");
      return;
    }
    // A record must have at least one field, the species column, or this unsigned subtraction
    // would wrap round.
    const std::size_t headerTests = records.front().second->fields.size() - 1;
    // Without a group the header decides the width. The clamp keeps it at one test or more, and
    // within the limit, even when parseHeader is about to report the header's size as a fault.
    testCount_ =
        group_ ? group_->testCount
               : static_cast<int>(std::clamp<std::size_t>(headerTests, 1, kLargestMatrixTests));
    std::size_t columns = static_cast<std::size_t>(testCount_) + 1;
    parseHeader(*records.front().second, columns);
    std::size_t speciesRows = records.size() - 1;
    if (group_ && speciesRows != static_cast<std::size_t>(group_->speciesCount)) {
      std::size_t species = static_cast<std::size_t>(group_->speciesCount);
      // With too many rows the fault is put at the first surplus one: records[0] is the header, so
      // for 5 species that is records[6]. With too few it is put just past the end of the file,
      // empty lines counted.
      int row =
          speciesRows > species ? records[species + 1].first : static_cast<int>(all.size()) + 1;
      error(row, 0,
            "the file holds " + std::to_string(speciesRows) + " species rows; the group has " +
                std::to_string(group_->speciesCount) + " species" + std::string(kOtherSizes));
    }
    if (!group_ && speciesRows == 0) error(2, 0, "the file holds no species row");
    if (!group_ && speciesRows > static_cast<std::size_t>(kLargestMatrixSpecies)) {
      error(records[static_cast<std::size_t>(kLargestMatrixSpecies) + 1].first, 0,
            "the file holds " + std::to_string(speciesRows) + " species rows; at most " +
                std::to_string(kLargestMatrixSpecies) + " are read");
      // The surplus rows are dropped once reported, so their cells add no further faults. The one
      // extra place is the header's.
      records.resize(static_cast<std::size_t>(kLargestMatrixSpecies) + 1);
    }
    for (std::size_t i = 1; i < records.size(); ++i)
      parseSpecies(records[i].first, *records[i].second, columns);
  }

 private:
  void error(int row, int column, std::string message) {
    into_.errors.push_back({row, column, std::move(message)});
  }
  void warn(int row, int column, std::string message) {
    into_.warnings.push_back({row, column, std::move(message)});
  }

  // False when the record cannot be read cell by cell.
  bool wellFormed(int row, const CsvRecord& record, std::size_t columns) {
    // A record the CSV reader could not finish is reported at the column after the last field it
    // did read.
    if (!record.error.empty()) {
      error(row, static_cast<int>(record.fields.size()) + 1, record.error);
      return false;
    }
    if (record.fields.size() == columns) return true;
    // This is the first column missing or the first too many: with 6 columns wanted, a row of 4 is
    // faulted at column 5 and a row of 8 at column 7.
    int column = static_cast<int>(std::min(record.fields.size(), columns)) + 1;
    error(row, column,
          "the row has " + std::to_string(record.fields.size()) + " columns, not " +
              std::to_string(columns) + " (the species name and " + std::to_string(testCount_) +
              " percentages)");
    return false;
  }

  // The cell as a name; nothing (with the fault recorded) when it cannot be one.
  std::optional<std::string> name(int row, int column, const std::string& cell,
                                  std::map<std::string, int>& seen, std::string_view kind) {
    // Conversion comes before the other checks, so that the fault test and the search for
    // duplicates work on the code page 437 text that is stored, not on the cell as typed.
    Cp437Text text = utf8ToCp437(spreadsheetText(cell));
    if (!text.error.empty()) {
      error(row, column, text.error);
      return std::nullopt;
    }
    if (std::optional<std::string> fault = nameFault(text.text)) {
      error(row, column, *fault);
      return std::nullopt;
    }
    // The map remembers where a name was first met: a column for test names, which all stand in
    // row 1, and a row for species, which start at row 2. A failed insertion leaves the first
    // place as it was, so a third occurrence is also referred to the first.
    auto [first, inserted] = seen.emplace(text.text, row == 1 ? column : row);
    if (!inserted) {
      error(row, column,
            std::string(kind) + " name " + quotedName(text.text) + " is also in " +
                (row == 1 ? "column " : "row ") + std::to_string(first->second));
      return std::nullopt;
    }
    return text.text;
  }

  // A wrong first cell or a wrong number of tests is recorded and the names are still checked;
  // only a record that could not be read ends the work early.
  void parseHeader(const CsvRecord& header, std::size_t columns) {
    if (!header.error.empty()) {
      error(1, static_cast<int>(header.fields.size()) + 1, header.error);
      return;
    }
    if (header.fields.front() != "species")
      error(1, 1, "the header row must begin with \"species\", followed by the test names");
    std::size_t tests = header.fields.size() - 1;
    if (group_ && tests != static_cast<std::size_t>(group_->testCount)) {
      error(1, static_cast<int>(std::min(header.fields.size(), columns)) + 1,
            "the header names " + std::to_string(tests) + " tests; the group has " +
                std::to_string(group_->testCount) + std::string(kOtherSizes));
    }
    if (!group_ && tests == 0) error(1, 2, "the header names no test");
    if (!group_ && tests > static_cast<std::size_t>(kLargestMatrixTests)) {
      // Column 1 is the species name, so test n stands in column n + 1 and the first test over the
      // limit in column limit + 2.
      error(1, kLargestMatrixTests + 2,
            "the header names " + std::to_string(tests) + " tests; at most " +
                std::to_string(kLargestMatrixTests) + " are read");
    }
    std::map<std::string, int> seen;
    // Both bounds are needed: a header may be shorter than the width expected, or longer than what
    // is read.
    for (std::size_t column = 1; column < header.fields.size() && column < columns; ++column) {
      std::optional<std::string> test =
          name(1, static_cast<int>(column) + 1, header.fields[column], seen, "the test");
      // A refused name still takes its place as an empty string, so that the names after it keep
      // their test numbers.
      into_.matrix.testNames.push_back(test.value_or(""));
    }
  }

  void parseSpecies(int row, const CsvRecord& record, std::size_t columns) {
    // A row of the wrong width adds neither a name nor percentages, and its cells are not looked
    // at.
    if (!wellFormed(row, record, columns)) return;
    if (std::optional<std::string> species =
            name(row, 1, record.fields.front(), speciesSeen_, "the species")) {
      into_.matrix.speciesNames.push_back(*species);
      // Only korvid's diagnosis of a group prints the name beside its score.
      if (group_ && species->size() > kLongestNameBesideScore)
        warn(row, 1,
             "the name has " + std::to_string(species->size()) +
                 " characters: the diagnosis prints its score on the next row");
    }
    // The percentages are read even when the name was refused, so that the row's other faults are
    // found in the same run.
    std::vector<int16_t>& values = into_.matrix.percent.emplace_back();
    std::vector<bool>& notKnown = into_.notKnown.emplace_back();
    // Indexing up to `columns` stays within the record because wellFormed has checked that it has
    // exactly that many fields.
    for (std::size_t column = 1; column < columns; ++column) {
      const std::string& cell = record.fields[column];
      std::optional<int16_t> value = parsePercentage(cell);
      int at = static_cast<int>(column) + 1;
      if (!value) {
        error(row, at, quotedCell(cell) + " is not a whole number from 0 to 100");
        continue;
      }
      values.push_back(*value);
      // The flag is pushed together with the value, so both stay at the same index. It is taken
      // from the cell because the value alone cannot tell "?" from a measured 50.
      notKnown.push_back(cell == kNotKnownCell);
      // The result warned of is the one the percentage rules out: "+" where the matrix says 0, "-"
      // where it says 100.
      if (*value == 0 || *value == 100)
        warn(row, at,
             std::to_string(*value) + ": a \"" + (*value == 0 ? "+" : "-") +
                 "\" result in this test ends every identification " +
                 (group_ ? "of the group" : "against the matrix") + " with \"" +
                 std::string(errorMessage(ErrorCode::illegalFunctionCall)) + "\"");
    }
  }

  const GroupRow* group_;
  int testCount_ = 0;
  ImportedMatrix& into_;
  // Species names are compared across rows, so this map lives as long as the parser, while the map
  // of test names is local to parseHeader.
  std::map<std::string, int> speciesSeen_;
};

// Column 0 stands for the row as a whole and is left out: "FILE.csv: row 7: ..." against
// "FILE.csv: row 7, column 3: warning: ...".
std::string findingText(const std::string& file, const CsvFinding& finding, bool isWarning) {
  std::string text = file + ": row " + std::to_string(finding.row);
  if (finding.column > 0) text += ", column " + std::to_string(finding.column);
  return text + (isWarning ? ": warning: " : ": ") + finding.message;
}

}  // namespace

ImportedMatrix parseMatrixCsv(std::string_view csv, const GroupRow& group) {
  ImportedMatrix imported;
  MatrixCsvParser(&group, imported).parse(csv);
  return imported;
}

ImportedMatrix parseMatrixCsv(std::string_view csv) {
  ImportedMatrix imported;
  MatrixCsvParser(nullptr, imported).parse(csv);
  return imported;
}

bool reportCsvFindings(const std::string& file, const std::vector<CsvFinding>& warnings,
                       const std::vector<CsvFinding>& errors, std::ostream& err) {
  // No faults were left out of `errors` here, hence the 0.
  return reportCsvFindings(file, warnings, errors, 0, err);
}

// `unkeptErrors` are faults the caller counted without keeping their text. They count towards the
// total and the result, so a file with unkept faults alone is still refused.
bool reportCsvFindings(const std::string& file, const std::vector<CsvFinding>& warnings,
                       const std::vector<CsvFinding>& errors, std::size_t unkeptErrors,
                       std::ostream& err) {
  // The warnings and the faults in the order of the file.
  std::vector<std::pair<CsvFinding, bool>> findings;
  // Warnings are listed without a limit. The limit on faults is applied in the order they were
  // recorded, before the sort by place.
  for (const CsvFinding& warning : warnings) findings.push_back({warning, true});
  std::size_t listedErrors = 0;
  for (const CsvFinding& error : errors)
    if (listedErrors++ < kListedCsvFaults) findings.push_back({error, false});
  // Warnings were pushed first and the sort is stable, so at the same row and column a warning
  // precedes a fault.
  std::stable_sort(findings.begin(), findings.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.row, a.first.column) < std::pair(b.first.row, b.first.column);
  });
  for (const auto& [finding, isWarning] : findings)
    err << findingText(file, finding, isWarning) << "\n";
  const std::size_t faults = errors.size() + unkeptErrors;
  if (faults > kListedCsvFaults)
    err << file << ": " << faults - kListedCsvFaults << " more faults\n";
  // Warnings alone leave the file acceptable.
  return faults == 0;
}

bool reportCsvFindings(const std::string& file, const ImportedMatrix& imported, std::ostream& err) {
  return reportCsvFindings(file, imported.warnings, imported.errors, err);
}

// Nothing goes to the output before the group has been read, so a failed export leaves the output
// empty.
int exportGroup(const ToolGroup& group, const DataDirectory& directory, ToolStreams streams) {
  std::unique_ptr<LoadedGroup> loaded = readGroupOrReport(directory, group.row, streams.err);
  if (!loaded) return kToolCannotRun;
  // "?" where the evidence file says the value is not known; a 50 it codes
  // otherwise was measured, variable, and stays 50. Both import as 50.
  std::optional<std::vector<std::vector<bool>>> notKnown =
      notKnownByEvidence(directory, group.row, loaded->matrix, loaded->database.percent);
  // When the evidence yields no table of flags, matrixCsv gets null and writes every percentage as
  // a number, the 50s included.
  streams.out << matrixCsv(loaded->matrix, notKnown ? &*notKnown : nullptr);
  streams.out.flush();
  return kToolSuccess;
}

// The layout is the one parseMatrixCsv reads: "species" and the test names, then a name and its
// percentages per row. A set flag writes "?" whatever the percentage is. `notKnown`, when given,
// must cover every value of the matrix, as it is indexed without a check.
std::string matrixCsv(const GroupMatrix& matrix, const std::vector<std::vector<bool>>* notKnown) {
  std::vector<std::string> header{"species"};
  for (const std::string& test : matrix.testNames) header.push_back(cp437ToUtf8(test));
  std::string csv = csvRow(header);
  for (std::size_t s = 0; s < matrix.speciesNames.size(); ++s) {
    std::vector<std::string> row{cp437ToUtf8(matrix.speciesNames[s])};
    for (std::size_t t = 0; t < matrix.percent[s].size(); ++t)
      row.push_back(notKnown && (*notKnown)[s][t] ? "?" : std::to_string(matrix.percent[s][t]));
    csv += csvRow(row);
  }
  return csv;
}

// The whole file is read, checked and parsed before the data directory is touched. Content that is
// refused ends with kToolFindings; a file that cannot be read, or a failure while writing, ends
// with the status of cannotRun.
int importGroup(const ToolGroup& group, const std::filesystem::path& csvFile,
                const DataDirectory& directory, ToolStreams streams) {
  std::string csv;
  if (std::optional<std::string> fault = readMatrixFileBytes(csvFile, csv))
    return cannotRun(streams.err, "cannot read " + visiblePath(csvFile) + ": " + *fault);
  const GroupRow& row = group.row;
  std::string file = visiblePath(csvFile);
  // This is tested before parsing, so that the user gets one message naming the encoding and what
  // to do about it.
  if (std::optional<std::string_view> encoding = wideEncoding(csv)) {
    reportFailure(streams.err,
                  file + " is " + std::string(*encoding) + ", not UTF-8: save it as CSV UTF-8");
    reportFailure(streams.err, file + " refused; nothing written");
    return kToolFindings;
  }
  ImportedMatrix imported = parseMatrixCsv(csv, row);
  // A file that gives warnings but no faults goes on to be imported.
  if (!reportCsvFindings(file, imported, streams.err)) {
    reportFailure(streams.err, file + " refused; nothing written");
    return kToolFindings;
  }
  const GroupMatrix& matrix = imported.matrix;
  std::vector<std::filesystem::path> written;
  try {
    // A file that must not be replaced is refused before anything, a
    // recovery included, is written.
    for (std::string_view name : {row.nameFile, row.testFile, row.matrixFile})
      importTarget(directory, name);
    // The lock is taken before the recovery and held to the end of the try block, so it covers
    // both the recovery and the replacement; both calls ask for it as an argument.
    ImportLock lock(directory);
    // The recovery is told of the built-in groups and of the group being imported, which need not
    // be one of them.
    std::vector<GroupRow> groups = builtInRows();
    groups.push_back(row);
    streams.out << recoveryReport(recoverImports(directory, groups, lock));
    // The three files go into a single call because they only make sense together. It comes after
    // the recovery, so that an import left unfinished earlier is dealt with before new contents
    // are put in place. The message below relies on the order: names, tests, percentages.
    written = replaceDatabaseFiles(directory,
                                   {{std::string(row.nameFile), nameFileText(matrix.speciesNames)},
                                    {std::string(row.testFile), nameFileText(matrix.testNames)},
                                    {std::string(row.matrixFile), matrixFileText(matrix.percent)}},
                                   lock);
  } catch (const std::runtime_error& error) {
    return cannotRun(streams.err, error.what());
  }
  // The number of percentages is species times tests, so 5 species and 20 tests are reported as
  // 100.
  streams.out << group.label << ": wrote " << visiblePath(written[0]) << " ("
              << matrix.speciesNames.size() << " species), " << visiblePath(written[1]) << " ("
              << matrix.testNames.size() << " tests), " << visiblePath(written[2]) << " ("
              << matrix.speciesNames.size() * matrix.testNames.size() << " percentages)\n";
  return kToolSuccess;
}

}  // namespace korvid
