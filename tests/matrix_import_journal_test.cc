// korvid-matrix putting a group's new data base files in place, and
// finishing or clearing away an import that stopped.
#include "matrix/import_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "matrix_fixture.h"

namespace korvid {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives bare file names, hidden ones and directories included, so a leftover temporary or record
// shows up in a comparison. A directory is iterated in no specified order, hence the sort: a list
// compared with this one must be sorted too.
std::vector<std::string> entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The three lists run in parallel: index i stands for the same file in kFileNames, kOld and kNew,
// and in temporaryName(i, ...).
const std::vector<std::string> kFileNames{"TSTORG.DAT", "TSTTES.DAT", "TSTIDAT.DAT"};
const std::vector<std::string> kOld{"old names", "old tests", "old matrix"};
const std::vector<std::string> kNew{"new names", "new tests", "new matrix"};
// In the sorted order that entries() gives, not in the order of kFileNames.
const std::vector<std::string> kOnlyTheFiles{"TSTIDAT.DAT", "TSTORG.DAT", "TSTTES.DAT"};

// For example, temporaryName(1, 2) is ".TSTTES.DAT.new-2-0": a leading dot, the file's name, the
// process number and a last number that is 0 throughout these tests.
std::string temporaryName(std::size_t file, int process) {
  return "." + kFileNames[file] + ".new-" + std::to_string(process) + "-0";
}

// The record of an import by process 1 whose temporaries are named as
// temporaryName(file, 1).
std::string recordOfProcess1() {
  // After the header line come pairs of a file name and its temporary's name, each ended by a NUL.
  // The NUL is appended as a char, since a "\0" literal would be taken as an empty C string and
  // add nothing.
  std::string text = "korvid-matrix import\n";
  for (std::size_t i = 0; i < kFileNames.size(); ++i)
    text += kFileNames[i] + '\0' + temporaryName(i, 1) + '\0';
  return text;
}

struct JournalFixture {
  // Declared before `directory`, which is initialised from its path: members are initialised in
  // the order of declaration.
  TempDir dir;
  DataDirectory directory{dir.path()};
  JournalFixture() {
    for (std::size_t i = 0; i < kFileNames.size(); ++i) dir.write(kFileNames[i], kOld[i]);
  }
  // Read in the order of kFileNames, so that the result compares directly with kOld or kNew.
  std::vector<std::string> contents() const {
    std::vector<std::string> texts;
    for (const std::string& name : kFileNames) texts.push_back(fileBytes(dir.path() / name));
    return texts;
  }
  std::vector<DatabaseFile> newFiles() const {
    std::vector<DatabaseFile> files;
    for (std::size_t i = 0; i < kFileNames.size(); ++i) files.push_back({kFileNames[i], kNew[i]});
    return files;
  }
};

TEST(ReplaceDatabaseFilesTest, ReplacesEveryFileKeepingItsPermissionsAndLeavesNothingElse) {
  // 0444 has no write permission for anyone, so a file newly created with the usual permissions
  // would not match it by chance.
  JournalFixture f;
  ::chmod((f.dir.path() / "TSTORG.DAT").c_str(), 0444);
  ImportLock lock(f.directory);
  std::vector<fs::path> written = replaceDatabaseFiles(f.directory, f.newFiles(), lock);
  EXPECT_EQ(written,
            (std::vector<fs::path>{f.dir.path() / "TSTORG.DAT", f.dir.path() / "TSTTES.DAT",
                                   f.dir.path() / "TSTIDAT.DAT"}));
  EXPECT_EQ(f.contents(), kNew);
  struct stat status {};
  ASSERT_EQ(::stat((f.dir.path() / "TSTORG.DAT").c_str(), &status), 0);
  // The mask keeps the permission bits, with set-user-ID, set-group-ID and sticky, and drops the
  // file type that st_mode also holds.
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  // The lock is still held here, so this also requires that holding it adds no entry to the
  // directory.
  EXPECT_EQ(entries(f.dir.path()), kOnlyTheFiles);
}

TEST(ReplaceDatabaseFilesTest, AFailureBeforeTheRecordLeavesEveryOldFileAndNothingElse) {
  JournalFixture f;
  std::vector<DatabaseFile> files = f.newFiles();
  // The last file of the three fails, so temporaries of the first two may exist by then; the
  // listing below requires that they are gone.
  files[2].name = "missing/TSTIDAT.DAT";  // its temporary cannot be created
  ImportLock lock(f.directory);
  EXPECT_THROW(replaceDatabaseFiles(f.directory, files, lock), std::runtime_error);
  EXPECT_EQ(f.contents(), kOld);
  EXPECT_EQ(entries(f.dir.path()), kOnlyTheFiles);
}

TEST(ReplaceDatabaseFilesTest, DoesNotStartWhileAnEarlierImportIsUnfinished) {
  JournalFixture f;
  f.dir.write(kImportRecordName, recordOfProcess1());
  f.dir.write(temporaryName(0, 1), "earlier names");
  ImportLock lock(f.directory);
  EXPECT_THROW(replaceDatabaseFiles(f.directory, f.newFiles(), lock), std::runtime_error);
  EXPECT_EQ(f.contents(), kOld);
  // The earlier record must survive byte for byte, since it is what a later recovery works from.
  EXPECT_EQ(fileBytes(f.dir.path() / kImportRecordName), recordOfProcess1());
}

// Each state an import of process 1 can stop in, with leftovers of an
// earlier import (process 2) that stopped before its record, and files that
// only look like temporaries.
TEST(RecoverImportsTest, FinishesAnImportPastItsRecordAndClearsAwayOneThatStoppedBefore) {
  // Files below `renamed` hold the new text, and the next `temporaries` files have a temporary
  // waiting. Where there is a record the two counts add up to 3, because the record comes only
  // after every temporary is written.
  struct Case {
    std::string what;
    bool record;
    std::size_t renamed;      // files whose temporary is renamed over them already
    std::size_t temporaries;  // files whose temporary is written (and not renamed)
    bool recordTemporary;     // the record written under its temporary name only
  } cases[] = {
      {"stopped while writing the second temporary", false, 0, 2, false},
      {"stopped before renaming its record", false, 0, 3, true},
      {"stopped after the record", true, 0, 3, false},
      {"stopped after one rename", true, 1, 2, false},
      {"stopped after every rename", true, 3, 0, false},
  };
  // Each of the first four breaks one part of the pattern: no leading dot, no second number, a
  // process that is no number, a file that is not one of the three. All must be kept.
  const std::vector<std::string> lookalikes{"TSTORG.DAT.new-1-0", ".TSTORG.DAT.new-1",
                                            ".TSTORG.DAT.new-x-0", ".OTHER.DAT.new-1-0",
                                            "notes.txt"};
  for (const Case& c : cases) {
    JournalFixture f;
    for (std::size_t i = 0; i < c.renamed; ++i) f.dir.write(kFileNames[i], kNew[i]);
    // After one rename, for example, file 0 is already new and the temporaries are those of files
    // 1 and 2.
    for (std::size_t i = c.renamed; i < c.renamed + c.temporaries; ++i)
      f.dir.write(temporaryName(i, 1), kNew[i]);
    if (c.record) f.dir.write(kImportRecordName, recordOfProcess1());
    if (c.recordTemporary)
      f.dir.write("." + std::string(kImportRecordName) + ".new-1-0", recordOfProcess1());
    // No record names this one, so it is cleared away in every case: the 1 that `removed` starts
    // from.
    f.dir.write(temporaryName(1, 2), "earlier tests");
    for (const std::string& name : lookalikes) f.dir.write(name, "kept");

    ImportLock lock(f.directory);
    ImportRecovery recovery = recoverImports(f.directory, {smallGroup().row}, lock);
    EXPECT_EQ(f.contents(), c.record ? kNew : kOld) << c.what;
    // All three files count as completed, even those renamed before the stop: the case with every
    // rename done still reports 3.
    EXPECT_EQ(recovery.completed.size(), c.record ? 3u : 0u) << c.what;
    // Temporaries that a record names are renamed into place, not removed, so with a record only
    // process 2's leftover counts. Without one, stopping at the second temporary gives 1 + 2 = 3,
    // and stopping before the record's rename gives 1 + 3 + 1 = 5.
    std::size_t removed = 1 + (c.record ? 0 : c.temporaries) + (c.recordTemporary ? 1 : 0);
    EXPECT_EQ(recovery.removedTemporaries, removed) << c.what;
    std::vector<std::string> left = kOnlyTheFiles;
    left.insert(left.end(), lookalikes.begin(), lookalikes.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(entries(f.dir.path()), left) << c.what;

    // A second recovery under the same lock must find nothing left to do.
    ImportRecovery again = recoverImports(f.directory, {smallGroup().row}, lock);
    EXPECT_TRUE(again.completed.empty()) << c.what;
    EXPECT_EQ(again.removedTemporaries, 0u) << c.what;
  }
}

TEST(RecoverImportsTest, ARecordItCannotTrustChangesNothing) {
  std::string valid = recordOfProcess1();
  // The second case cuts off the last temporary's name and its NUL, so the record ends after
  // "TSTIDAT.DAT" and its NUL. The `s` suffix on the literals keeps their embedded NULs, at which
  // a plain C string would end.
  struct Case {
    std::string what;
    std::string record;
  } cases[] = {
      {"another header", "an import\n" + valid.substr(valid.find('\n') + 1)},
      {"a name without its temporary",
       valid.substr(0, valid.size() - temporaryName(2, 1).size() - 1)},
      {"a temporary in another directory",
       "korvid-matrix import\nTSTORG.DAT\0../.TSTORG.DAT.new-1-0\0"s},
      {"another file as the temporary", "korvid-matrix import\nTSTORG.DAT\0TSTTES.DAT\0"s},
  };
  for (const Case& c : cases) {
    JournalFixture f;
    f.dir.write(kImportRecordName, c.record);
    // A temporary that the first file could be completed from: its survival, and the old contents,
    // show that neither finishing nor clearing away was begun.
    f.dir.write(temporaryName(0, 1), kNew[0]);
    ImportLock lock(f.directory);
    EXPECT_THROW(recoverImports(f.directory, {smallGroup().row}, lock), std::runtime_error)
        << c.what;
    EXPECT_EQ(f.contents(), kOld) << c.what;
    EXPECT_EQ(fileBytes(f.dir.path() / kImportRecordName), c.record) << c.what;
    EXPECT_EQ(fileBytes(f.dir.path() / temporaryName(0, 1)), kNew[0]) << c.what;
  }
}

// A record that is not what an import writes, a regular file of a few
// hundred bytes, is refused before it is read: a pipe would be waited on for
// ever with the directory locked, a device read without end, a link (which
// the import never leaves) followed to anything.
TEST(RecoverImportsTest, ARecordThatIsNoRegularFileOrTooLongIsRefusedUnread) {
  // `make` puts the thing at the record's path, and `refusal` is the part of the message that
  // differs between cases.
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> make;
    std::string refusal;
  } cases[] = {
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "is a named pipe"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is a symbolic link"},
      {"a link to a valid record",
       [](const fs::path& p) {
         std::ofstream(p.string() + ".real", std::ios::binary) << recordOfProcess1();
         // The target is a bare name, which is resolved from the link's own directory. The record
         // behind it is valid, so the refusal must come from the link itself.
         fs::create_symlink(p.filename().string() + ".real", p);
       },
       "is a symbolic link"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "is a directory"},
      {"a long file",
       [](const fs::path& p) {
         // The 5000 bytes of padding alone exceed the limit of 4096, and the message must give the
         // exact size.
         std::ofstream(p, std::ios::binary) << recordOfProcess1() << std::string(5000, 'x');
       },
       "holds " + std::to_string(recordOfProcess1().size() + 5000) +
           " bytes, more than any record (4096)"},
  };
  for (const Case& c : cases) {
    JournalFixture f;
    const fs::path record = f.dir.path() / kImportRecordName;
    c.make(record);
    f.dir.write(temporaryName(0, 1), kNew[0]);
    ImportLock lock(f.directory);
    // Caught by hand and not with EXPECT_THROW, so that the whole message can be compared.
    try {
      recoverImports(f.directory, {smallGroup().row}, lock);
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const std::runtime_error& refused) {
      EXPECT_EQ(std::string(refused.what()),
                record.string() + " " + c.refusal +
                    ", not a record of korvid-matrix import; nothing done")
          << c.what;
    }
    EXPECT_EQ(f.contents(), kOld) << c.what;
    EXPECT_EQ(fileBytes(f.dir.path() / temporaryName(0, 1)), kNew[0]) << c.what;
  }
}

// While the record of an unfinished import exists, the commands that read
// the data base refuse; check and import finish the import first.
TEST(UnfinishedImportTest, ReadingCommandsRefuseAndCheckAndImportFinishIt) {
  TempDir dir;
  copyBundledData(dir);
  std::string path = dir.path().string();
  // Exported before any record is left, as export refuses while one exists. The text serves both
  // as the input of the import below and as the expected result at the end.
  ToolRun exported = runTool({"export", "4", path});
  ASSERT_EQ(exported.status, kToolSuccess);
  dir.write("crp.csv", exported.out);
  // A record of a single file with its temporary. It is a lambda because check uses up the first
  // unfinished import, and import needs another.
  auto leaveUnfinished = [&] {
    dir.write(kImportRecordName, "korvid-matrix import\nCRPORG.DAT\0.CRPORG.DAT.new-1-0\0"s);
    dir.write(".CRPORG.DAT.new-1-0", "New name\r\n");
  };
  leaveUnfinished();
  std::string refusal =
      "korvid-matrix: " + (dir.path() / kImportRecordName).string() +
      ": an import of data base files did not finish, and the files of a group may be partly old "
      "and partly new; 'korvid-matrix check " +
      path + "' finishes it\n";
  // The first element spells out its type so that the type of the list can be deduced; the bare
  // braces after it then convert to that type.
  for (std::vector<std::string> command : {std::vector<std::string>{"export", "4", path},
                                           {"evaluate", "4", path},
                                           {"identify", "4", path}}) {
    ToolRun run = runTool(command);
    EXPECT_EQ(run.status, kToolCannotRun) << command[0];
    EXPECT_EQ(run.out, "") << command[0];
    EXPECT_EQ(run.err, refusal) << command[0];
  }
  ToolRun check = runTool({"check", path});
  // rfind(text, 0) can match only at position 0, so this tests how the output starts and leaves
  // the report that follows open.
  EXPECT_EQ(check.out.rfind(
                "korvid-matrix: finished an import that had stopped after writing its files: " +
                    (dir.path() / "CRPORG.DAT").string() + " hold what it wrote\n",
                0),
            0u)
      << check.out;
  EXPECT_EQ(fileBytes(dir.path() / "CRPORG.DAT"), "New name\r\n");
  EXPECT_FALSE(fs::exists(dir.path() / kImportRecordName));

  leaveUnfinished();
  ToolRun imported = runTool({"import", "4", (dir.path() / "crp.csv").string(), path});
  EXPECT_EQ(imported.status, kToolSuccess) << imported.err;
  EXPECT_EQ(imported.out.rfind("korvid-matrix: finished an import", 0), 0u) << imported.out;
  // The import first finishes the stopped one, which puts "New name" in place, and then writes the
  // group from the CSV over it, so the export is again the first one.
  EXPECT_EQ(runTool({"export", "4", path}).out, exported.out);
  EXPECT_FALSE(fs::exists(dir.path() / kImportRecordName));
}

}  // namespace
}  // namespace korvid
