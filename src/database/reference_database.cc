#include "database/reference_database.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

#include "console/fatal_error.h"
#include "console/screen_output.h"
#include "database/field_reader.h"

namespace korvid {
namespace {

// Program lines of the load's statements, for the error report.
constexpr int kOpenNameFileLine = kLoadLines.openNameFile;
constexpr int kOpenTestFileLine = kLoadLines.openTestFile;
constexpr int kOpenMatrixFileLine = kLoadLines.openMatrixFile;
constexpr int kLoadingMessageLine = 500;
constexpr int kReadTestNameLine = kLoadLines.readTestName;
constexpr int kTestNameWidthLine = 515;
constexpr int kPadTestNameLine = 520;
constexpr int kReadMatrixValueLine = kLoadLines.readMatrixValue;

void openAt(int line, std::optional<DatabaseFieldReader>& reader, const DataDirectory& directory,
            std::string_view fileName) {
  StatementLine statement(line);
  reader.emplace(directory, fileName);
}

}  // namespace

void loadReferenceDatabase(const DataDirectory& directory, const GroupRow& group, ReferenceDatabase& into,
                           const std::function<void()>& announce) {
  // The name file is opened only so that a group without one is not loaded;
  // the species catalogue reads it.
  std::optional<DatabaseFieldReader> nameFile, testFile, matrixFile;
  openAt(kOpenNameFileLine, nameFile, directory, group.nameFile);
  openAt(kOpenTestFileLine, testFile, directory, group.testFile);
  openAt(kOpenMatrixFileLine, matrixFile, directory, group.matrixFile);
  into.group = group;
  into.directory = directory;

  {
    StatementLine statement(kLoadingMessageLine);
    announce();
  }

  {
    StatementLine statement(kReadTestNameLine);
    into.testNameWidth = 0;
    for (int test = 1; test <= group.testCount; ++test) {
      if (test > kTestCapacity) throw RunTimeError(ErrorCode::subscriptOutOfRange);
      std::string& name = into.testNames[static_cast<std::size_t>(test - 1)];
      name = testFile->readStringField();
      // The width is a 16-bit integer: a longer name does not fit it.
      if (name.size() > static_cast<std::size_t>(INT16_MAX)) {
        StatementLine width(kTestNameWidthLine);
        throw RunTimeError(ErrorCode::overflow);
      }
      into.testNameWidth = std::max(into.testNameWidth, static_cast<int16_t>(name.size()));
    }
  }
  {
    StatementLine statement(kPadTestNameLine);
    for (int test = 1; test <= group.testCount; ++test) {
      std::string& name = into.testNames[static_cast<std::size_t>(test - 1)];
      name.resize(static_cast<std::size_t>(into.testNameWidth), ' ');
    }
  }

  {
    StatementLine statement(kReadMatrixValueLine);
    for (int species = 1; species <= group.speciesCount; ++species) {
      if (species > kSpeciesCapacity) throw RunTimeError(ErrorCode::subscriptOutOfRange);
      for (int test = 1; test <= group.testCount; ++test) {
        into.percent.set(species, test, matrixFile->readIntegerField());
      }
    }
  }

  matrixFile->close();
  testFile->close();
  nameFile->close();
}

void loadReferenceDatabase(Console& console, const DataDirectory& directory, const GroupRow& group,
                           ReferenceDatabase& into) {
  loadReferenceDatabase(directory, group, into, [&console] {
    console.endLine();
    console.endLine();
    console.printText("*ONE MOMENT, LOADING DATA BASES*", Separator::endOfLine);
    console.flush();
  });
}

uint64_t PercentMatrix::contentStamp() const {
  static std::atomic<uint64_t> lastGiven{0};
  if (stamp_ == 0) stamp_ = lastGiven.fetch_add(1, std::memory_order_relaxed) + 1;
  return stamp_;
}

}  // namespace korvid
