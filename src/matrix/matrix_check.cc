// The check of all twelve data base files, read as the program reads them.
#include <iostream>
#include <map>
#include <set>

#include "identify/diagnosis_report.h"
#include "matrix/evidence_shares.h"
#include "matrix/group_files.h"
#include "matrix/import_journal.h"
#include "matrix/matrix_commands.h"

namespace korvid {
namespace {

std::string nameOf(const std::vector<std::string>& names, int number) {
  std::size_t index = static_cast<std::size_t>(number - 1);
  return index < names.size() ? " " + quotedName(names[index]) : "";
}

class GroupCheck {
 public:
  GroupCheck(const DataDirectory& directory, const ToolGroup& group, std::ostream& out)
      : directory_(directory), group_(group), row_(group.row), out_(out) {}

  // Whether the group's files can serve every identification.
  bool run() {
    out_ << "\n" << group_.label << ": " << row_.nameFile << ", " << row_.testFile
         << ", " << row_.matrixFile << "; " << row_.speciesCount << " species, " << row_.testCount << " tests\n";
    bool allFound = true;
    for (std::string_view file : {row_.nameFile, row_.testFile, row_.matrixFile})
      if (!directory_.find(file)) {
        error(databaseFilePath(directory_, file).string() + " is missing");
        allFound = false;
      }
    if (!allFound) return verdict();

    TextFields names, tests;
    MatrixFieldCount values;
    attempt([&] { names = readTextFields(directory_, row_.nameFile, row_.speciesCount, kNameListLines); });
    attempt([&] { tests = readTextFields(directory_, row_.testFile, row_.testCount, kTestFileLines); });
    attempt([&] { values = countMatrixFields(directory_, row_); });
    out_ << "  read: " << names.fields.size() << " of " << row_.speciesCount << " species names, "
         << tests.fields.size() << " of " << row_.testCount << " test names, " << values.values << " of "
         << row_.speciesCount * row_.testCount << " percentages\n";
    auto database = std::make_unique<ReferenceDatabase>();
    bool loaded = attempt([&] { loadSilently(directory_, row_, *database); });

    checkNameCount(names);
    if (names.moreFields) note(std::string(row_.nameFile) + " holds more than the group's names; the rest is never read");
    if (tests.moreFields) note(std::string(row_.testFile) + " holds more than the group's tests; the rest is never read");
    if (values.moreFields)
      note(std::string(row_.matrixFile) + " holds more than the group's percentages; the rest is never read");
    if (loaded) checkValues(*database, names.fields, tests.fields);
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
  // data base, reported as the program reports it.
  template <typename Read>
  bool attempt(Read read) {
    try {
      read();
      return true;
    } catch (const RunTimeError& failure) {
      std::string report = describeFailure(directory_, failure);
      if (reported_.insert(report).second) error(report);
      return false;
    }
  }

  void checkNameCount(const TextFields& names) {
    std::size_t count = names.fields.size();
    if (count < static_cast<std::size_t>(row_.speciesCount))
      error(std::string(row_.nameFile) + " holds " + std::to_string(count) + " of the group's " +
            std::to_string(row_.speciesCount) + " names: naming species " + std::to_string(count + 1) +
            " or later ends with \"" + std::string(errorMessage(ErrorCode::inputPastEndOfFile)) + "\"");
  }

  void checkValues(const ReferenceDatabase& database, const std::vector<std::string>& species,
                   const std::vector<std::string>& tests) {
    for (int s = 1; s <= row_.speciesCount; ++s)
      for (int t = 1; t <= row_.testCount; ++t) {
        int16_t value = database.percent.at(s, t);
        if (value >= 1 && value <= 99) continue;
        std::string where = "species " + std::to_string(s) + nameOf(species, s) + ", test " + std::to_string(t) +
                            nameOf(tests, t) + ": " + std::to_string(value) + ": ";
        std::string consequence = std::string("a \"") + (value <= 0 ? "+" : "-") +
                                  "\" result in this test ends every identification of the group with \"" +
                                  std::string(errorMessage(ErrorCode::illegalFunctionCall)) + "\"";
        if (value < 0 || value > 100) consequence = "not a percentage; " + consequence;
        error(where + consequence);
      }
  }

  void showEvidence(const PercentMatrix& percent, const std::vector<std::string>& species,
                    const std::vector<std::string>& tests) {
    std::optional<EvidenceSummary> evidence = summarizeEvidence(directory_, row_, species, tests, percent);
    if (!evidence) return;
    if (evidence->matches)
      note(evidenceSentence(*evidence));
    else
      warning(evidenceSentence(*evidence));
  }

  void checkNames(const std::vector<std::string>& names, std::string_view kind, bool printedBesideScore) {
    std::map<std::string, int> first;
    for (std::size_t i = 0; i < names.size(); ++i) {
      int number = static_cast<int>(i) + 1;
      std::string label = std::string(kind) + " " + std::to_string(number);
      const std::string& name = names[i];
      if (name.empty()) warning(label + " has an empty name");
      auto [earlier, inserted] = first.emplace(name, number);
      if (!inserted && !name.empty())
        warning(label + " has the name of " + std::string(kind) + " " + std::to_string(earlier->second) + ", " +
                quotedName(name));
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
};

}  // namespace

int checkDatabase(const DataDirectory& directory, ToolStreams streams) {
  try {
    ImportLock lock(directory);
    streams.out << recoveryReport(recoverImports(directory, builtInRows(), lock));
  } catch (const std::runtime_error& error) {
    streams.err << "korvid-matrix: " << error.what() << "\n";
    return kToolCannotRun;
  }
  streams.out << "Data base files in " << directory.path().string() << "\n";
  std::string failing;
  for (OrganismGroup group = 1; group <= kGroupCount; ++group)
    if (!GroupCheck(directory, builtInGroup(group), streams.out).run()) failing += (failing.empty() ? "" : ", ") + std::to_string(group);
  if (failing.empty()) {
    streams.out << "\nThe data base can serve every identification.\n";
    return kToolSuccess;
  }
  streams.out << "\nThe data base cannot serve every identification: group " << failing << ".\n";
  return kToolFindings;
}

}  // namespace korvid
