// Putting a group's new data base files in place so that, wherever an
// import is stopped, the files are the old set or the new one as far as
// korvid and korvid-matrix read them:
//  1. each new file is written and flushed under a temporary name beside
//     the file it replaces (".MYCORG.DAT.new-PID-N");
//  2. a record naming the files and their temporaries is written, flushed
//     and renamed into the data directory (kImportRecordName): from here on
//     the import counts as done;
//  3. the temporaries are renamed over the files, then the record removed.
// Stopped before 2, the old files are all in place and the temporaries are
// leftovers; stopped after, the record tells how to finish. While it
// exists korvid does not start and the tool's reading commands refuse;
// `check` and `import` finish the renames (recoverImports). Imports and
// recoveries of one directory take turns by a lock on the directory.
#ifndef KORVID_MATRIX_IMPORT_JOURNAL_H_
#define KORVID_MATRIX_IMPORT_JOURNAL_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database/data_directory.h"
#include "database/group_table.h"

namespace korvid {

// An exclusive lock on the data directory for as long as it lives (flock on
// the directory itself: nothing is written for it). Waits for another
// holder. Throws std::runtime_error when the directory cannot be opened.
class ImportLock {
 public:
  explicit ImportLock(const DataDirectory& directory);
  ~ImportLock();
  ImportLock(const ImportLock&) = delete;
  ImportLock& operator=(const ImportLock&) = delete;

 private:
  int fd_;
};

// The path a data base file is written to: the file that korvid would find
// (or would create, when there is none), or the regular file it links to,
// so that korvid reads what was written. Throws std::runtime_error naming
// the file when it is anything else (a device, a directory, a link to
// nothing): replacing it would replace that.
std::filesystem::path importTarget(const DataDirectory& directory, std::string_view fileName);

// A data base file by its name in the group table, and its new text.
struct DatabaseFile {
  std::string name;
  std::string text;
};

// Puts the files in place in the three steps above; each new file keeps
// the permissions of the file it replaces. Returns the paths written. On a
// failure before the record is in place the temporaries are removed and
// nothing has changed; a rename that fails after it leaves the record for
// recoverImports. Throws std::runtime_error naming the file.
std::vector<std::filesystem::path> replaceDatabaseFiles(const DataDirectory& directory,
                                                        const std::vector<DatabaseFile>& files,
                                                        const ImportLock&);

// What recoverImports did.
struct ImportRecovery {
  std::vector<std::filesystem::path>
      completed;  // the files of a finished import; empty when none was pending
  std::size_t removedTemporaries = 0;
};

// Finishes the import that the directory's record names, then removes the
// temporaries of imports that stopped before their record (beside the
// files of `groups`). Throws std::runtime_error when the record cannot be
// read or a file cannot be put in place; the record then stays.
ImportRecovery recoverImports(const DataDirectory& directory, const std::vector<GroupRow>& groups,
                              const ImportLock&);

// The lines telling what a recovery did (none when it did nothing).
std::string recoveryReport(const ImportRecovery& recovery);

// Writes `text` as the file at `path` (or the regular file it links to) the
// way an import writes a data base file: under a temporary name beside it,
// flushed, then renamed over it, so that a failed write leaves no part of
// the text and the file as it was. A path to something other than a regular
// file (a device, a pipe) is written directly. Throws std::runtime_error
// naming the file; nothing is left behind.
void writeWholeFile(const std::filesystem::path& path, std::string_view text);

// The four groups of the group table.
std::vector<GroupRow> builtInRows();

}  // namespace korvid

#endif  // KORVID_MATRIX_IMPORT_JOURNAL_H_
