// The check of all twelve data base files, read as the program reads them,
// or of a laboratory's matrix file and the counts behind it.
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "identify/report_layout.h"
#include "matrix/counts_file.h"
#include "matrix/evidence_shares.h"
#include "matrix/group_files.h"
#include "matrix/import_journal.h"
#include "matrix/matrix_commands.h"
#include "matrix/matrix_file.h"
#include "platform/numbering.h"
#include "platform/run_time_error.h"
#include "platform/visible_text.h"

namespace korvid {
namespace {

// The name with a blank before it, or nothing when `number` lies beyond the names read: a read
// that stops early leaves the list short, and the messages then give the number alone.
std::string nameOf(const std::vector<std::string>& names, int number) {
  return indexOf(number) < names.size() ? " " + quotedName(numbered(names, number)) : "";
}

// Checks one group in one call of run(): separate reads fill names_, tests_ and values_, then the
// whole group is loaded, and a failure of that load gets its line and field from what the reads
// kept. Findings are printed as they are met; error() alone turns the verdict. The object holds
// references, so the directory, the group and the stream must outlive it.
class GroupCheck {
 public:
  GroupCheck(const DataDirectory& directory, const ToolGroup& group, std::ostream& out)
      : directory_(directory), group_(group), row_(group.row), out_(out) {}

  // Whether the group's files can serve every identification.
  bool run() {
    out_ << "\n"
         << group_.label << ": " << row_.nameFile << ", " << row_.testFile << ", "
         << row_.matrixFile << "; " << row_.speciesCount << " species, " << row_.testCount
         << " tests\n";
    // All three files are looked for before giving up, so one run names each missing one. With a
    // file missing nothing is read, since the load could not succeed.
    bool allFound = true;
    for (std::string_view file : {row_.nameFile, row_.testFile, row_.matrixFile})
      if (!directory_.find(file)) {
        error(visiblePath(databaseFilePath(directory_, file)) + " is missing");
        allFound = false;
      }
    if (!allFound) return verdict();

    TextFields& names = names_;
    TextFields& tests = tests_;
    MatrixFields& values = values_;
    // The read fills names_ in place, so the names kept before a failure are still there when
    // attempt() asks loadStop for the place. The same goes for the test names below.
    bool namesRead = attempt([&] {
      readTextFields(directory_, row_.nameFile, row_.speciesCount, kNameListLines, readSpeciesName,
                     names);
    });
    attempt([&] {
      readTextFields(directory_, row_.testFile, row_.testCount, kTestFileLines, readAsText, tests);
    });
    attempt([&] { values = readMatrixFields(directory_, row_); });
    out_ << "  read: " << names.fields.size() << " of " << row_.speciesCount << " species names, "
         << tests.fields.size() << " of " << row_.testCount << " test names, "
         << values.values.size() << " of " << row_.speciesCount * row_.testCount
         << " percentages\n";
    auto database = std::make_unique<ReferenceDatabase>();
    // The load comes after the separate reads because loadStop explains its failure from what they
    // kept. Where both meet the same failure with the same text, it is printed once.
    bool loaded = attempt([&] { loadSilently(directory_, row_, *database); });

    if (namesRead) checkNameCount(names);
    if (names.moreFields)
      note(std::string(row_.nameFile) +
           " holds more than the group's names; the rest is never read");
    if (tests.moreFields)
      note(std::string(row_.testFile) +
           " holds more than the group's tests; the rest is never read");
    if (values.moreFields)
      note(std::string(row_.matrixFile) +
           " holds more than the group's percentages; the rest is never read");
    if (loaded) checkValues(*database);
    if (loaded) showEvidence(database->percent, names.fields, tests.fields);
    checkNames(names.fields, "species", true);
    checkNames(tests.fields, "test", false);
    return verdict();
  }

 private:
  void error(const std::string& message) {
    out_ << "  error: " << message << "\n";
    serves_ = false;
  }
  void warning(const std::string& message) { out_ << "  warning: " << message << "\n"; }
  void note(const std::string& message) { out_ << "  note: " << message << "\n"; }

  // Runs a read of the group's files; a run-time error is a fault of the
  // data base, reported as the program reports it, after the place where
  // the load stopped when that is known.
  template <typename Read>
  bool attempt(Read read) {
    try {
      read();
      return true;
    } catch (const RunTimeError& failure) {
      std::optional<std::string> place = loadStop(failure);
      std::string report =
          place ? *place + errorReport(failure) : describeFailure(directory_, failure);
      // reported_ holds the texts already printed: a repeated one is left out, yet the read still
      // counts as failed.
      if (reported_.insert(report).second) error(report);
      return false;
    }
  }

  // "DIR/MYCIDAT.DAT line 12: species 4 "M. simiae", test 6 "45C growth": 40000: ",
  // the file, its line and the field at which the load's `failure` stopped,
  // for a failure in a species name, a test name or a value that the reads
  // before it saw; the failure names the file it stopped in.
  std::optional<std::string> loadStop(const RunTimeError& failure) const {
    // The number of values read is also the index, from 0, of the field that stopped the load.
    // Values run species by species: with 10 tests and 25 values read, 25 / 10 + 1 is species 3
    // and 25 % 10 + 1 is test 6.
    if (failure.file() == row_.matrixFile && values_.stop) {
      auto index = static_cast<int>(values_.values.size());
      int species = index / row_.testCount + 1, test = index % row_.testCount + 1;
      const std::string& text = values_.stop->text;
      return matrixPlace(values_.stop->offset) + fieldName(species, test) + ": " +
             (text.empty() ? "the file ends" : text) + ": ";
    }
    // The name that was too long is not among those kept, so it is one past them: after 12 names
    // it is species 13. The missing test name in the next case is counted the same way.
    if (failure.file() == row_.nameFile && failure.code() == ErrorCode::outOfStringSpace) {
      std::filesystem::path file = databaseFilePath(directory_, row_.nameFile);
      return visiblePath(file) + " line " +
             std::to_string(FileLines(file).lineAt(names_.endOffset)) + ": species " +
             std::to_string(names_.fields.size() + 1) + ": longer than " +
             std::to_string(kLongestText) + " characters: ";
    }
    if (failure.file() == row_.testFile && failure.code() == ErrorCode::inputPastEndOfFile) {
      std::filesystem::path file = databaseFilePath(directory_, row_.testFile);
      return visiblePath(file) + " line " +
             std::to_string(FileLines(file).lineAt(tests_.endOffset)) + ": test " +
             std::to_string(tests_.fields.size() + 1) + ": the file ends: ";
    }
    // The load's Overflow of the names' width: the reading of the test
    // names stopped at the long name, the last it kept.
    if (failure.file() == row_.testFile && failure.code() == ErrorCode::overflow &&
        failure.lineNumber() == line::testNameWidth && !tests_.fields.empty() &&
        tests_.fields.back().size() > kLongestText) {
      // No + 1 here, unlike the cases above: the long name is itself the last in the list, so with
      // 7 names kept it is test 7.
      std::filesystem::path file = databaseFilePath(directory_, row_.testFile);
      return visiblePath(file) + " line " +
             std::to_string(FileLines(file).lineAt(tests_.endOffset)) + ": test " +
             std::to_string(tests_.fields.size()) + ": longer than " +
             std::to_string(kLongestText) + " characters: ";
    }
    return std::nullopt;
  }

  // "DIR/MYCIDAT.DAT line 12: ", the matrix file and the line of an offset.
  std::string matrixPlace(std::size_t offset) const {
    std::filesystem::path file = databaseFilePath(directory_, row_.matrixFile);
    // The line index is made at the first call and kept, since checkValues may ask for a line for
    // one bad value after another; the member is mutable because this method is const.
    if (!matrixLines_) matrixLines_.emplace(file);
    return visiblePath(file) + " line " + std::to_string(matrixLines_->lineAt(offset)) + ": ";
  }

  // "species 4 "M. simiae", test 6 "45C growth"".
  std::string fieldName(int species, int test) const {
    return "species " + std::to_string(species) + nameOf(names_.fields, species) + ", test " +
           std::to_string(test) + nameOf(tests_.fields, test);
  }

  // Too few names need not fail the read, so they are counted here: with 20 of 25 names present,
  // the message says that naming species 21 or later ends in the error.
  void checkNameCount(const TextFields& names) {
    std::size_t count = names.fields.size();
    if (count < static_cast<std::size_t>(row_.speciesCount))
      error(std::string(row_.nameFile) + " holds " + std::to_string(count) + " of the group's " +
            std::to_string(row_.speciesCount) + " names: naming species " +
            std::to_string(count + 1) + " or later ends with \"" +
            std::string(errorMessage(ErrorCode::inputPastEndOfFile)) + "\"");
  }

  // Walks the loaded matrix and takes the place and the original text of each bad value from
  // values_, which lists the fields in the same order, all tests of species 1 first. It therefore
  // needs a load that succeeded.
  void checkValues(const ReferenceDatabase& database) {
    for (int s = 1; s <= row_.speciesCount; ++s)
      for (int t = 1; t <= row_.testCount; ++t) {
        int16_t value = database.percent.at(s, t);
        // 0 and 100 are percentages too, but each makes one of the two results impossible, and its
        // logarithm cannot be taken; from 1 to 99 both results can be scored.
        if (value >= 1 && value <= 99) continue;
        // The loaded matrix holds a value for every field read.
        const MatrixField& field =
            values_.values[indexOf(s) * static_cast<std::size_t>(row_.testCount) + indexOf(t)];
        std::string number = std::to_string(value);
        std::string where =
            matrixPlace(field.offset) + fieldName(s, t) + ": " +
            (field.text == number ? number : quotedName(field.text) + " reads as " + number) + ": ";
        // A "+" fails against 0 and a "-" against 100, so 0 or less names "+" and the rest "-":
        // 140 gives the "-" sentence with "not a percentage" put before it.
        std::string consequence =
            std::string("a \"") + (value <= 0 ? "+" : "-") +
            "\" result in this test ends every identification of the group with \"" +
            std::string(errorMessage(ErrorCode::illegalFunctionCall)) + "\"";
        if (value < 0 || value > 100) consequence = "not a percentage; " + consequence;
        error(where + consequence);
      }
  }

  void showEvidence(const PercentMatrix& percent, const std::vector<std::string>& species,
                    const std::vector<std::string>& tests) {
    // No summary means nothing to report. One that does not match is a warning, not an error, so
    // the evidence leaves the verdict alone.
    std::optional<EvidenceSummary> evidence =
        summarizeEvidence(directory_, row_, species, tests, percent);
    if (!evidence) return;
    if (evidence->matches)
      note(evidenceSentence(*evidence));
    else
      warning(evidenceSentence(*evidence));
  }

  void checkNames(const std::vector<std::string>& names, std::string_view kind,
                  bool printedBesideScore) {
    std::map<std::string, int> first;
    for (std::size_t i = 0; i < names.size(); ++i) {
      int number = static_cast<int>(i) + 1;
      std::string label = std::string(kind) + " " + std::to_string(number);
      const std::string& name = names[i];
      if (name.empty()) warning(label + " has an empty name");
      // emplace leaves an earlier entry as it is, so with one name at 3, 8 and 11 both later ones
      // are reported against 3. Empty names have had their own warning and are not called repeats.
      auto [earlier, inserted] = first.emplace(name, number);
      if (!inserted && !name.empty())
        warning(label + " has the name of " + std::string(kind) + " " +
                std::to_string(earlier->second) + ", " + quotedName(name));
      if (printedBesideScore && name.size() > kLongestNameBesideScore)
        warning(label + " " + quotedName(name) + " has " + std::to_string(name.size()) +
                " characters: the diagnosis prints its score on the next row");
    }
  }

  bool verdict() {
    out_ << (serves_ ? "  serves every identification\n" : "  cannot serve every identification\n");
    return serves_;
  }

  const DataDirectory& directory_;
  const ToolGroup& group_;
  const GroupRow& row_;
  std::ostream& out_;
  bool serves_ = true;
  std::set<std::string> reported_;
  TextFields names_, tests_;
  MatrixFields values_;
  mutable std::optional<FileLines> matrixLines_;
};

// The findings of a CSV file as reportCsvFindings writes them, each line
// indented under the heading of its file; true when there is no fault.
bool reportIndented(const std::string& file, const std::vector<CsvFinding>& warnings,
                    const std::vector<CsvFinding>& errors, std::size_t unkeptErrors,
                    std::ostream& out) {
  std::ostringstream findings;
  const bool clean = reportCsvFindings(file, warnings, errors, unkeptErrors, findings);
  std::istringstream lines(findings.str());
  for (std::string line; std::getline(lines, line);) out << "  " << line << "\n";
  return clean;
}

// Whether a value of the matrix is 0 or 100, against which a result ends
// the identification with "Illegal function call".
bool holdsCertainty(const GroupMatrix& matrix) {
  for (const std::vector<int16_t>& row : matrix.percent)
    for (int16_t value : row)
      if (value == 0 || value == 100) return true;
  return false;
}

}  // namespace

// Settles two questions apart: whether the matrix serves, and whether the counts describe it.
// Faults are findings, printed on streams.out and answered with kToolFindings; a file that cannot
// be read gives kToolCannotRun.
int checkMatrixFile(const std::filesystem::path& matrixFile, const std::string& countsFile,
                    ToolStreams streams) {
  const std::string name = visiblePath(matrixFile);
  std::optional<std::string> csv = readCsvFileOrReport(matrixFile, kMatrixCsvFile, streams.err);
  if (!csv) return kToolCannotRun;
  ImportedMatrix imported = parseMatrixCsv(*csv);
  csv.reset();
  streams.out << "Matrix file " << name << "\n";
  bool serves = reportIndented(name, imported.warnings, imported.errors, 0, streams.out);
  std::unique_ptr<MatrixFile> file;
  if (serves) {
    // Refers into `imported`, so whatever is printed or tested from it must come before the
    // std::move at the end of the block.
    const GroupMatrix& matrix = imported.matrix;
    std::size_t notKnown = 0;
    for (const std::vector<bool>& row : imported.notKnown)
      notKnown += static_cast<std::size_t>(std::count(row.begin(), row.end(), true));
    streams.out << "  read: " << matrix.speciesNames.size() << " species, "
                << counted(matrix.testNames.size(), "test") << ", "
                << counted(matrix.speciesNames.size() * matrix.testNames.size(), "value") << ", "
                << notKnown << " not known (" << kNotKnownCell << ")\n";
    // A 0 or 100 passes the parser with a warning, so it is tested here. The MatrixFile is made
    // all the same, and the counts can still be held against it.
    serves = !holdsCertainty(matrix);
    file = matrixFileOf(matrixFile, std::move(imported));
  }
  streams.out << (serves ? "  serves every identification\n"
                         : "  cannot serve every identification\n");
  // Whether the counts describe the matrix; nothing without counts, or
  // when a matrix with faults leaves nothing to hold them against.
  std::optional<bool> described;
  const std::string countsName = visiblePath(countsFile);
  if (!countsFile.empty()) {
    streams.out << "Counts file " << countsName << "\n";
    if (!file) {
      streams.out << "  not checked: " << name << " has faults\n";
    } else {
      std::optional<ReadCounts> read = readCountsFile(countsFile, *file, streams.err);
      if (!read) return kToolCannotRun;
      described = reportIndented(countsName, {}, read->errors, read->unkeptErrors, streams.out);
      if (*described) {
        int few = 0;
        for (int species = 1; species <= read->counts.speciesCount(); ++species)
          few += read->counts.fewStrainValues(species);
        streams.out << "  each value of " << name << " is the one its counts give; " << few
                    << " rest on fewer than " << kFewStrains << " strains tested\n";
      } else {
        streams.out << "  does not describe " << name << "\n";
      }
    }
  }
  // The closing sentence joins the two answers by "and" when they agree and by "but" when they
  // differ: a matrix that serves, with counts that do not fit it, "can serve every identification,
  // but" its counts file "does not describe its values".
  streams.out << "\nThe matrix " << (serves ? "can" : "cannot") << " serve every identification";
  if (described)
    streams.out << (serves == *described ? ", and " : ", but ") << countsName
                << (*described ? " describes its values" : " does not describe its values");
  streams.out << ".\n";
  // Without counts `serves` decides alone. Counts left unchecked need no case of their own: that
  // happens when the matrix has faults, and `serves` is then false.
  return serves && described.value_or(true) ? kToolSuccess : kToolFindings;
}

// Recovery comes before reading, since until an interrupted import's renames are done the
// directory may hold old and new files side by side. When the lock or the recovery fails, no group
// is checked and the status is 2.
int checkDatabase(const DataDirectory& directory, ToolStreams streams) {
  try {
    ImportLock lock(directory);
    streams.out << recoveryReport(recoverImports(directory, builtInRows(), lock));
  } catch (const std::runtime_error& error) {
    return cannotRun(streams.err, error.what());
  }
  streams.out << "Data base files in " << visiblePath(directory.path()) << "\n";
  std::string failing;
  // Each group is checked whatever the ones before it gave, so one run shows the findings of all.
  // `failing` collects the numbers, as "2, 4", and stays empty when every group serves.
  for (OrganismGroup group = 1; group <= kGroupCount; ++group)
    if (!GroupCheck(directory, builtInGroup(group), streams.out).run())
      failing += (failing.empty() ? "" : ", ") + std::to_string(group);
  if (failing.empty()) {
    streams.out << "\nThe data base can serve every identification.\n";
    return kToolSuccess;
  }
  streams.out << "\nThe data base cannot serve every identification: group " << failing << ".\n";
  return kToolFindings;
}

}  // namespace korvid
