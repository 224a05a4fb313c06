/*
 * Fills a ReferenceDatabase from the three files of one group and afterwards reopens its name or
 * test file. The three files are opened before the loading message appears; then come the test
 * names, padded to a common width, and the matrix, one species after another. The name and test
 * files are handed over as held files only at the end, and openLoadedFile prefers them to the
 * directory. The target is filled in place, so a load that throws can leave it partly overwritten.
 */
#include "database/reference_database.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "console/program_lines.h"
#include "console/screen_output.h"
#include "database/field_reader.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

void openAt(int line, std::optional<DatabaseFieldReader>& reader, const DataDirectory& directory,
            std::string_view fileName, const std::function<void()>& betweenBlocks) {
  StatementLine statement(line);
  reader.emplace(directory, fileName, betweenBlocks);
}

}  // namespace

void loadReferenceDatabase(const DataDirectory& directory, const GroupRow& group,
                           ReferenceDatabase& into, const std::function<void()>& announce,
                           const std::function<void()>& betweenBlocks) {
  // The name file is read here only so that a group without one is not
  // loaded; the species catalogue reads it, held from here.
  std::optional<DatabaseFieldReader> nameFile, testFile, matrixFile;
  // Dropped before the first open can throw, so a failed load keeps no held file of an earlier
  // group; the group row and directory change only once all three files are open.
  into.heldNames.reset();
  into.heldTests.reset();
  openAt(line::openNameFile, nameFile, directory, group.nameFile, {});
  openAt(line::openTestFile, testFile, directory, group.testFile, betweenBlocks);
  openAt(line::openMatrixFile, matrixFile, directory, group.matrixFile, betweenBlocks);
  into.group = group;
  into.directory = directory;

  {
    StatementLine statement(line::loadingMessage);
    announce();
  }

  {
    StatementLine statement(line::readTestName);
    into.testNameWidth = 0;
    for (int test = 1; test <= group.testCount; ++test) {
      // Tested before the name is stored: a group with 24 tests reads 23 names and fails at the
      // 24th. Passing this loop also keeps the matrix columns below within range.
      if (test > kTestCapacity)
        throw RunTimeError(ErrorCode::subscriptOutOfRange, std::string(group.testFile));
      std::string& name = numbered(into.testNames, test);
      name = testFile->readStringField();
      // The width is a 16-bit integer: a longer name does not fit it, and
      // the test file that holds the name is the cause.
      if (name.size() > static_cast<std::size_t>(INT16_MAX)) {
        StatementLine width(line::testNameWidth);
        throw RunTimeError(ErrorCode::overflow, std::string(group.testFile));
      }
      into.testNameWidth = std::max(into.testNameWidth, static_cast<int16_t>(name.size()));
    }
  }
  {
    StatementLine statement(line::padTestName);
    // A second pass, because the width is known only after the last name: names of 3, 7 and 5
    // characters all become 7 long. The width is the maximum, so resize never cuts a name.
    for (int test = 1; test <= group.testCount; ++test) {
      std::string& name = numbered(into.testNames, test);
      name.resize(static_cast<std::size_t>(into.testNameWidth), ' ');
    }
  }

  {
    StatementLine statement(line::readMatrixValue);
    for (int species = 1; species <= group.speciesCount; ++species) {
      if (species > kSpeciesCapacity)
        throw RunTimeError(ErrorCode::subscriptOutOfRange, std::string(group.matrixFile));
      for (int test = 1; test <= group.testCount; ++test) {
        into.percent.set(species, test, matrixFile->readIntegerField());
      }
    }
  }

  into.heldNames = nameFile->hold();
  into.heldTests = testFile->hold();
  matrixFile->close();
  testFile->close();
  nameFile->close();
}

void openLoadedFile(std::optional<DatabaseFieldReader>& reader, const ReferenceDatabase& database,
                    LoadedFile file, std::function<void()> betweenBlocks) {
  const std::shared_ptr<const HeldFile>& held =
      file == LoadedFile::names ? database.heldNames : database.heldTests;
  if (held) {
    reader.emplace(held, std::move(betweenBlocks));
  } else {
    reader.emplace(database.directory,
                   file == LoadedFile::names ? database.group.nameFile : database.group.testFile,
                   std::move(betweenBlocks));
  }
}

void loadReferenceDatabase(Console& console, const DataDirectory& directory, const GroupRow& group,
                           ReferenceDatabase& into) {
  loadReferenceDatabase(
      directory, group, into,
      [&console] {
        console.endLine();
        console.endLine();
        console.printText("*ONE MOMENT, LOADING DATA BASES*", Separator::endOfLine);
        console.flush();
      },
      [&console] { console.checkKeyboard(); });
}

// The stamp is made on first demand and kept until the next set clears it to 0. A matrix copied
// while its stamp is 0 is stamped apart from its original, though the values are equal.
uint64_t PercentMatrix::contentStamp() const {
  if (stamp_ == 0) stamp_ = newContentStamp();
  return stamp_;
}

}  // namespace korvid
