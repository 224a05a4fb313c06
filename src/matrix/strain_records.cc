/*
 * Reads a CSV of strain results into numbered species, tests and strains, and turns them into
 * percentages per species and test. parseStrainRecords collects faults beside the records, and
 * strainRecordsOrReport hands the records on only when the findings let it. StrainCounts then
 * tallies them, buildMatrix makes the whole table from the tallies, and rowWithout remakes one
 * species' row with a single strain taken out. Species and test numbers start at 1 throughout,
 * while the vectors behind them start at 0, hence the many steps of one.
 */
#include "matrix/strain_records.h"

#include <map>
#include <ostream>

#include "matrix/csv.h"
#include "matrix/database_text.h"
#include "matrix/group_files.h"
#include "platform/numbering.h"

namespace korvid {
namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // Only A to Z are folded, without the locale, so a byte above 127 stays as it is: names that
  // differ in the case of an accented letter count as two names.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The name without the blanks at its ends, which a spreadsheet's cell
// does not show.
std::string_view withoutEndBlanks(std::string_view name) {
  const std::size_t first = name.find_first_not_of(' ');
  // A name of blanks alone must end here, since the length below is reckoned from a first
  // character that is not blank.
  if (first == std::string_view::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// Names of one kind (tests, species, strains) as they are met, each told
// apart from the others by more than the case of its letters and the
// blanks at its ends: in a laboratory's records a name that differs only
// so is a typing slip.
class NameRegister {
 public:
  explicit NameRegister(std::string kind) : kind_(std::move(kind)) {}

  // The number of the name (1-based, new or met before), or nothing with
  // the fault recorded. A name met before is a fault unless `repeats`.
  std::optional<int> enter(const std::string& name, std::string_view shown, int row, int column,
                           bool repeats, std::vector<CsvFinding>& errors) {
    // The key is the folded name, while Met keeps the name as written. The size is read before the
    // insertion, so the first name gets number 1. emplace leaves an existing entry alone, so later
    // messages point to the first place the name was met.
    auto [entry, inserted] =
        met_.emplace(lowerCase(withoutEndBlanks(name)),
                     Met{static_cast<int>(met_.size()) + 1, name, row, column});
    if (inserted) return entry->second.number;
    const Met& earlier = entry->second;
    std::string where = row == earlier.row ? "column " + std::to_string(earlier.column)
                                           : "row " + std::to_string(earlier.row);
    // The keys agree but the spellings do not, which is a fault even where repeats are allowed.
    // After "E. coli", "e. coli" differs in case, "E. coli" with a blank after it in the blanks,
    // and "e. coli" with that blank in both.
    if (earlier.name != name) {
      const bool sameBlanks = lowerCase(earlier.name) == lowerCase(name);
      const bool sameCase = withoutEndBlanks(earlier.name) == withoutEndBlanks(name);
      const std::string how = sameBlanks ? "in case"
                              : sameCase ? "in the blanks at its ends"
                                         : "in case and in the blanks at its ends";
      errors.push_back({row, column,
                        kind_ + " " + std::string(shown) + " differs only " + how +
                            " from the one in " + where});
      return std::nullopt;
    }
    if (!repeats) {
      errors.push_back({row, column, kind_ + " " + std::string(shown) + " is also in " + where});
      return std::nullopt;
    }
    return earlier.number;
  }

 private:
  struct Met {
    int number;
    std::string name;
    int row;
    int column;
  };
  std::string kind_;
  std::map<std::string, Met> met_;
};

// A name for the data base files (code page 437, no fault), or nothing
// with the fault recorded.
std::optional<std::string> fileName(const std::string& cell, int row, int column,
                                    std::vector<CsvFinding>& errors) {
  Cp437Text text = utf8ToCp437(spreadsheetText(cell));
  if (!text.error.empty()) {
    errors.push_back({row, column, text.error});
    return std::nullopt;
  }
  if (std::optional<std::string> fault = nameFault(text.text)) {
    errors.push_back({row, column, *fault});
    return std::nullopt;
  }
  return text.text;
}

}  // namespace

ReadStrainRecords parseStrainRecords(std::string_view csv) {
  ReadStrainRecords read;
  StrainRecords& records = read.records;
  std::vector<CsvFinding>& errors = read.errors;
  std::vector<CsvRecord> rows = readCsv(csv);
  if (rows.empty()) {
    errors.push_back(
        {1, 0, "the file is empty: it needs a header row and one or more strain rows"});
    return read;
  }
  // The order matters: the number of fields is tested before the first two are read. Both words
  // must match exactly, lower case included.
  if (!rows.front().error.empty() || rows.front().fields.size() < 3 ||
      rows.front().fields[0] != "strain" || rows.front().fields[1] != "species") {
    errors.push_back({1, 0,
                      "the header row must begin with \"strain\" and \"species\", followed by "
                      "the test names"});
    return read;
  }
  const std::vector<std::string>& header = rows.front().fields;
  // Tests begin in column 3, so the last one allowed stands in column kLargestMatrixTests + 2 and
  // the fault points to the first one beyond it.
  if (header.size() - 2 > static_cast<std::size_t>(kLargestMatrixTests)) {
    errors.push_back({1, kLargestMatrixTests + 3,
                      "the header names " + std::to_string(header.size() - 2) + " tests; at most " +
                          std::to_string(kLargestMatrixTests) + " are read"});
    return read;
  }
  NameRegister tests("the test"), species("the species"), strains("the strain");
  // A refused name still takes a place, as an empty string, so that testCount matches the columns
  // of the header and the strain rows below are not reported for a fault that is the header's.
  for (std::size_t column = 2; column < header.size(); ++column) {
    const int at = static_cast<int>(column) + 1;
    std::optional<std::string> name = fileName(header[column], 1, at, errors);
    if (name && tests.enter(*name, quotedName(*name), 1, at, false, errors))
      records.testNames.push_back(*name);
    else
      records.testNames.push_back("");
  }
  const int testCount = static_cast<int>(records.testNames.size());
  // A faulty row is passed over and reading goes on, so one run reports the faults of many rows.
  // The row number comes from the index, which is why empty lines are skipped here and still
  // counted.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const CsvRecord& record = rows[i];
    const int row = static_cast<int>(i) + 1;
    if (!record.error.empty()) {
      errors.push_back({row, static_cast<int>(record.fields.size()) + 1, record.error});
      continue;
    }
    if (record.isEmptyLine()) continue;
    if (record.fields.size() < 2) {
      errors.push_back({row, 2, "the row has no species"});
      continue;
    }
    const std::string& designation = record.fields[0];
    if (designation.empty()) {
      errors.push_back({row, 1, "the strain has no designation"});
      continue;
    }
    // The designation is entered before the species and the results are looked at, so a second use
    // of it is reported even when the first row is refused further down.
    if (!strains.enter(designation, quotedCell(designation), row, 1, false, errors)) continue;
    std::optional<std::string> name = fileName(record.fields[1], row, 2, errors);
    if (!name) continue;
    std::optional<int> number = species.enter(*name, quotedName(*name), row, 2, true, errors);
    if (!number) continue;
    // Names are stored in the order the register numbers them, so a number above the stored count
    // means a new species: with 3 stored, a new one gets 4 and a known one at most 3. Past the
    // limit the loop ends, as a name left out would break this match.
    if (*number > static_cast<int>(records.speciesNames.size())) {
      if (*number > kLargestMatrixSpecies) {
        errors.push_back({row, 2,
                          "more than " + std::to_string(kLargestMatrixSpecies) +
                              " species; at most that many are read"});
        break;
      }
      records.speciesNames.push_back(*name);
    }
    IsolateRow results = parseIsolateRow(record.fields, testCount, {}, 2);
    if (!results.error.empty()) {
      errors.push_back({row, 0, results.error});
      continue;
    }
    records.strains.push_back({spreadsheetText(designation), *number, results.results, row});
  }
  // Said only when nothing else was found; otherwise the lack of strains may just come from rows
  // already reported.
  if (errors.empty() && records.strains.empty())
    errors.push_back({2, 0, "the file holds no strain"});
  return read;
}

std::unique_ptr<StrainRecords> strainRecordsOrReport(const std::string& file, std::string_view csv,
                                                     std::ostream& err) {
  ReadStrainRecords read = parseStrainRecords(csv);
  if (!reportCsvFindings(file, {}, read.errors, err)) {
    reportFailure(err, file + " refused; nothing written");
    return nullptr;
  }
  return std::make_unique<StrainRecords>(std::move(read.records));
}

// The tallies start at zero and each strain adds at most one to a cell. Results of +, - and 0 from
// three strains of a species give 1 positive of 2 tested, while strainsOf counts all 3.
StrainCounts::StrainCounts(const StrainRecords& records)
    : MatrixCounts(static_cast<int>(records.speciesNames.size()),
                   static_cast<int>(records.testNames.size())),
      strains_(records.speciesNames.size()) {
  for (const StrainRecord& strain : records.strains) {
    ++strains_[static_cast<std::size_t>(strain.species - 1)];
    for (int test = 1; test <= testCount(); ++test) {
      const char result = strain.results.at(test);
      if (result == '0') continue;
      set(strain.species, test, positive(strain.species, test) + (result == '+' ? 1 : 0),
          tested(strain.species, test) + 1);
    }
  }
}

std::optional<int16_t> builtPercent(int positive, int tested) {
  if (tested == 0) return std::nullopt;
  // Whole-number rounding: adding half the divisor before dividing turns 1 of 8 (12.5) into 208 /
  // 16 = 13, and 1 of 3 into 203 / 6 = 33. The clamp then makes 0 of 5 a 1 and 5 of 5 a 99. The
  // product fits a 32-bit int up to some ten million strains.
  const int percent = (200 * positive + tested) / (2 * tested);
  return static_cast<int16_t>(std::clamp(percent, 1, 99));
}

namespace {

// Shared by buildMatrix and rowWithout, so that a row with a strain left out treats unknown values
// just as the full matrix does.
int16_t heldPercent(int positive, int tested) {
  return builtPercent(positive, tested).value_or(static_cast<int16_t>(kUnknownPercent));
}

}  // namespace

BuiltMatrix buildMatrix(const StrainCounts& counts) {
  BuiltMatrix built{PercentTable(counts.speciesCount(), counts.testCount()), {}};
  for (int species = 1; species <= counts.speciesCount(); ++species) {
    // The flags are kept apart because a held value looks the same as a percentage that really
    // came out at 50. The reference stays good for the inner loop, as the outer vector grows only
    // at the next species.
    std::vector<bool>& notKnown = built.notKnown.emplace_back();
    for (int test = 1; test <= counts.testCount(); ++test) {
      const int tested = counts.tested(species, test);
      built.percent.set(species, test, heldPercent(counts.positive(species, test), tested));
      notKnown.push_back(tested == 0);
    }
  }
  return built;
}

// Takes the strain's own share off the tallies instead of counting again, so the strain must be
// among those counted. With 4 positive of 5, leaving out a + gives 3 of 4, or 75, and leaving out
// a - gives 4 of 4, held as 99. If it was the only strain tested, the value becomes unknown.
void rowWithout(const StrainCounts& counts, const StrainRecord& strain, std::vector<int16_t>& row) {
  row.resize(static_cast<std::size_t>(counts.testCount()));
  for (int test = 1; test <= counts.testCount(); ++test) {
    const char result = strain.results.at(test);
    const int tested = counts.tested(strain.species, test) - (result == '0' ? 0 : 1);
    const int positive = counts.positive(strain.species, test) - (result == '+' ? 1 : 0);
    numbered(row, test) = heldPercent(positive, tested);
  }
}

}  // namespace korvid
