/*
 * Replaces database files so that an interrupted import can be either finished or cleared away.
 * Each new text is first written and flushed to a temporary beside its target; then a record
 * naming every file and its temporary is renamed into place. Before that rename a failure only
 * removes temporaries; after it, the import goes forward through `finish`, at once or in a later
 * `recoverImports`. Both `replaceDatabaseFiles` and `recoverImports` take an `ImportLock`, whose
 * exclusive lock on the data directory keeps two of them from working on the same temporaries.
 * `writeWholeFile` uses the same temporaries to replace one file, without lock or record.
 */
#include "matrix/import_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "matrix/database_text.h"
#include "matrix/group_files.h"
#include "platform/fd_output.h"
#include "platform/visible_text.h"

namespace korvid {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordHeader = "korvid-matrix import\n";

// Reads errno, so it must be called before a close or unlink that could change it; the cleanup
// paths below therefore build the error first and throw it last.
std::runtime_error fileError(const fs::path& path, std::string_view what) {
  return std::runtime_error("cannot " + std::string(what) + " " + visiblePath(path) + ": " +
                            std::strerror(errno));
}

fs::path recordPath(const DataDirectory& directory) { return directory.path() / kImportRecordName; }

std::string temporaryPrefix(const fs::path& target) {
  return importTemporaryPrefix(target.filename().string());
}

std::string_view fileTypeName(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return "a directory";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::socket: return "a socket";
    default: return "a file of another kind";
  }
}

void writeAll(int fd, const fs::path& path, std::string_view text) {
  if (!writeFully(fd, text)) throw fileError(path, "write");
}

// Writes and flushes `text` under a new temporary name beside `target`,
// with the permissions of `target` when it exists; nothing is left behind
// on a failure.
fs::path writeTemporary(const fs::path& target, std::string_view text) {
  fs::path path;
  int fd = -1;
  // O_EXCL refuses a name already taken, even by a link, so an earlier run's leftover is never
  // overwritten. For process 412 the name ends in 412-0, and if that exists in 412-1; an error
  // other than EEXIST ends the search.
  for (int attempt = 0; fd < 0; ++attempt) {
    path = target;
    path.replace_filename(temporaryPrefix(target) + std::to_string(getpid()) + "-" +
                          std::to_string(attempt));
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw fileError(path, "create");
  }
  try {
    writeAll(fd, path, text);
    struct stat old {};
    // The umask has narrowed the 0666 given to open, so the old file's mode is set explicitly;
    // 07777 drops the file type bits from it. Without an old file the stat fails and the narrowed
    // mode stays.
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
      throw fileError(path, "set the permissions of");
    // The contents must be on disk before the caller's rename, or a crash could leave the final
    // name on an incomplete file.
    if (::fsync(fd) != 0) throw fileError(path, "flush");
    if (::close(fd) != 0) {
      // A descriptor is not to be closed again after a failed close, since its number may already
      // belong to another file; -1 keeps the handler below from doing so.
      fd = -1;
      throw fileError(path, "close");
    }
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  return path;
}

}  // namespace

void writeWholeFile(const fs::path& path, std::string_view text) {
  std::error_code error;
  fs::path target = path;
  // A rename over a symbolic link would replace the link itself, so the file it leads to becomes
  // the target and the link stays.
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    fs::path resolved = fs::weakly_canonical(path, error);
    if (!error) target = resolved;
  }
  fs::file_status status = fs::status(target, error);
  // A device or a pipe is written in place, since a rename would put a plain file where it stood.
  // A directory also comes here and fails at the open.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) throw fileError(target, "write");
    try {
      writeAll(fd, target, text);
    } catch (...) {
      ::close(fd);
      throw;
    }
    // Some file systems report a failed write only at the close, so its result counts as part of
    // the writing.
    if (::close(fd) != 0) throw fileError(target, "write");
    return;
  }
  fs::path temporary;
  try {
    temporary = writeTemporary(target, text);
  } catch (const std::runtime_error&) {
    throw fileError(target, "write");  // the cause is still in errno
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    std::runtime_error failure = fileError(target, "write");
    ::unlink(temporary.c_str());
    throw failure;
  }
}

namespace {

// Makes the renames and removals in the directory last; a directory that
// cannot be flushed changes nothing else.
void flushDirectory(const fs::path& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The record: its header, then for each file its name in the group table
// and the name of its temporary, each ended by a NUL (neither can hold one).
struct RecordEntry {
  std::string name;
  std::string temporary;
};

std::string recordText(const std::vector<RecordEntry>& entries) {
  std::string text(kRecordHeader);
  // An entry of name "a" and temporary "b" adds four bytes: a, NUL, b, NUL. `parseRecord` depends
  // on the closing NUL of each field.
  for (const RecordEntry& entry : entries) text += entry.name + '\0' + entry.temporary + '\0';
  return text;
}

// More than any record holds: three entries of names of at most 255 bytes.
constexpr std::size_t kLongestRecord = 4096;

// The record's bytes. It is read only when it is what an import makes, a
// regular file (not a link, which the import's rename never leaves) of at
// most kLongestRecord bytes: a pipe would hold the directory's lock while
// it waits for ever, and a device could be read without end.
std::string readRecord(const fs::path& path) {
  auto refused = [&](const std::string& why) {
    return std::runtime_error(visiblePath(path) + " " + why +
                              ", not a record of korvid-matrix import; nothing done");
  };
  // The type can be checked only once the file is open, so the open itself must not wait:
  // O_NONBLOCK returns at once on a pipe without a writer. O_NOFOLLOW turns a link into ELOOP.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) throw refused("is a symbolic link");
    throw fileError(path, "read");
  }
  struct stat status;
  std::string why;
  // The open descriptor is examined, not the path, so that the checks hold for the very file read
  // below.
  if (::fstat(fd, &status) != 0) {
    std::runtime_error error = fileError(path, "read");
    ::close(fd);
    throw error;
  }
  if (!S_ISREG(status.st_mode)) {
    std::error_code error;
    why = "is " + std::string(fileTypeName(fs::symlink_status(path, error).type()));
  } else if (static_cast<std::size_t>(status.st_size) > kLongestRecord) {
    why = "holds " + std::to_string(status.st_size) + " bytes, more than any record (" +
          std::to_string(kLongestRecord) + ")";
  }
  if (!why.empty()) {
    ::close(fd);
    throw refused(why);
  }
  // One byte more than the limit tells a file of exactly 4096 bytes, which is accepted, from a
  // longer one, which fills the 4097 and is refused after the loop.
  std::string text(kLongestRecord + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    ssize_t count = ::read(fd, text.data() + size, text.size() - size);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      std::runtime_error error = fileError(path, "read");
      ::close(fd);
      throw error;
    }
    if (count == 0) break;
    size += static_cast<std::size_t>(count);
  }
  ::close(fd);
  // A file that grew since it was looked at is refused all the same.
  if (size > kLongestRecord) throw refused("holds more bytes than any record");
  text.resize(size);
  return text;
}

// Splits the text after the header at its NULs and pairs the fields. An empty field, an odd number
// of them, none at all or a last field without its NUL is refused: "a", NUL, "b", NUL gives one
// entry, while the same without the final NUL gives an error.
std::vector<RecordEntry> parseRecord(const fs::path& path, std::string_view text) {
  auto malformed = [&] {
    return std::runtime_error(visiblePath(path) +
                              " is not a record of korvid-matrix import; nothing done");
  };
  if (!text.starts_with(kRecordHeader)) throw malformed();
  text.remove_prefix(kRecordHeader.size());
  std::vector<std::string> fields;
  while (!text.empty()) {
    std::size_t end = text.find('\0');
    if (end == text.npos || end == 0) throw malformed();
    fields.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (fields.empty() || fields.size() % 2 != 0) throw malformed();
  std::vector<RecordEntry> entries;
  for (std::size_t i = 0; i < fields.size(); i += 2) entries.push_back({fields[i], fields[i + 1]});
  return entries;
}

// Step 3: every temporary still there renamed over its file, then the
// record removed. Renaming what is already renamed is skipped, so this may
// run again after any interruption.
std::vector<fs::path> finish(const DataDirectory& directory,
                             const std::vector<RecordEntry>& entries) {
  std::vector<fs::path> targets;
  std::set<fs::path> directories{directory.path()};
  fs::path record = recordPath(directory);
  for (const RecordEntry& entry : entries) {
    fs::path target = importTarget(directory, entry.name);
    // The temporary's name comes from the record's text, so it must be a plain name in the
    // target's directory and have the form `writeTemporary` gives for this very target, before it
    // is renamed over anything.
    if (entry.temporary.find('/') != std::string::npos ||
        !isImportTemporary(entry.temporary, temporaryPrefix(target)))
      throw std::runtime_error(visiblePath(record) + " names " + visibleText(entry.temporary) +
                               ", not a temporary file of " + visiblePath(target) +
                               "; nothing done");
    fs::path temporary = target.parent_path() / entry.temporary;
    // ENOENT means that an earlier run already renamed this temporary. Any other failure leaves
    // the record in place, so that a later run can take up the remaining files.
    if (::rename(temporary.c_str(), target.c_str()) != 0 && errno != ENOENT)
      throw std::runtime_error(fileError(target, "replace").what() + std::string("; ") +
                               visiblePath(record) + " keeps the import to finish");
    targets.push_back(target);
    directories.insert(target.parent_path());
  }
  // The renames must be on disk before the record goes: were its removal to last and a rename not,
  // nothing would tell the next run to finish. Targets behind links can lie in other directories,
  // hence the set.
  for (const fs::path& written : directories) flushDirectory(written);
  if (::unlink(record.c_str()) != 0 && errno != ENOENT) throw fileError(record, "remove");
  flushDirectory(directory.path());
  return targets;
}

}  // namespace

// Waits until no other process holds the lock, which is on the directory itself and needs no lock
// file. A signal only restarts the wait. The destructor does not run for a constructor that
// throws, so a failed lock closes the descriptor here.
ImportLock::ImportLock(const DataDirectory& directory)
    : fd_(::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) throw fileError(directory.path(), "open the directory");
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    std::runtime_error error = fileError(directory.path(), "lock");
    ::close(fd_);
    throw error;
  }
}

// Closing the descriptor also releases the flock.
ImportLock::~ImportLock() { ::close(fd_); }

// Finds the path that a rename may replace: the file's own path when it is missing or regular, or
// the regular file at the end of a link. Everything else is refused with an error that names what
// stands there.
fs::path importTarget(const DataDirectory& directory, std::string_view fileName) {
  fs::path path = databaseFilePath(directory, fileName);
  std::error_code error;
  fs::file_status entry = fs::symlink_status(path, error);
  // Tested before `error`, because a missing file can set that too, and here it is a valid target.
  if (entry.type() == fs::file_type::not_found) return path;
  if (error)
    throw std::runtime_error("cannot examine " + visiblePath(path) + ": " + error.message());
  if (fs::is_regular_file(entry)) return path;
  std::string refusal = visiblePath(path);
  fs::path target = path;
  if (fs::is_symlink(entry)) {
    target = fs::canonical(path, error);
    if (error) {
      // A separate code, so that reading the link does not overwrite the error that chooses the
      // message below.
      std::error_code ignored;
      std::string to = visiblePath(fs::read_symlink(path, ignored));
      throw std::runtime_error(
          refusal + " is a symbolic link to " + to +
          (error == std::errc::too_many_symbolic_link_levels
               ? ", which leads back to itself through a loop of links; nothing written"
               : ", which does not exist; nothing written"));
    }
    fs::file_status status = fs::status(target, error);
    if (fs::is_regular_file(status)) return target;
    refusal += " links to " + visiblePath(target) + ",";
    entry = status;
  } else {
    refusal += " is";
  }
  throw std::runtime_error(refusal + " " + std::string(fileTypeName(entry.type())) +
                           ", not a regular file; nothing written");
}

std::vector<fs::path> replaceDatabaseFiles(const DataDirectory& directory,
                                           const std::vector<DatabaseFile>& files,
                                           const ImportLock&) {
  // A new record would take the place of the unfinished one, and the temporaries named there could
  // no longer be finished.
  if (std::optional<std::string> unfinished = directory.unfinishedImport())
    throw std::runtime_error(*unfinished);
  fs::path record = recordPath(directory);
  std::vector<fs::path> targets;
  // All targets are settled before the first write, so a refused one leaves the directory
  // untouched.
  for (const DatabaseFile& file : files) targets.push_back(importTarget(directory, file.name));

  std::vector<fs::path> temporaries;
  std::vector<RecordEntry> entries;
  try {
    for (std::size_t i = 0; i < files.size(); ++i) {
      temporaries.push_back(writeTemporary(targets[i], files[i].text));
      entries.push_back({files[i].name, temporaries.back().filename().string()});
    }
    fs::path recordTemporary = writeTemporary(record, recordText(entries));
    // From this rename on the import counts as made. The record appears whole or not at all,
    // because its text was flushed under a temporary name first.
    if (::rename(recordTemporary.c_str(), record.c_str()) != 0) {
      std::runtime_error error = fileError(record, "create");
      ::unlink(recordTemporary.c_str());
      throw error;
    }
  } catch (...) {
    for (const fs::path& temporary : temporaries) ::unlink(temporary.c_str());
    throw;
  }
  // The record's name must last before the first target changes. `finish` stands outside the try
  // block because its failure must leave the temporaries that the record still names.
  flushDirectory(directory.path());
  return finish(directory, entries);
}

ImportRecovery recoverImports(const DataDirectory& directory, const std::vector<GroupRow>& groups,
                              const ImportLock&) {
  ImportRecovery recovery;
  fs::path record = recordPath(directory);
  std::error_code error;
  // The link's own status is asked for, so that even a dangling link in the record's place reaches
  // `readRecord` and is refused there.
  if (fs::exists(fs::symlink_status(record, error))) {
    // Comes before the sweep below, which would otherwise delete the temporaries that the record
    // still needs; if it throws, nothing is swept.
    recovery.completed = finish(directory, parseRecord(record, readRecord(record)));
  }

  std::map<fs::path, std::set<std::string>> prefixes;  // by directory
  prefixes[directory.path()].insert(temporaryPrefix(record));
  for (const GroupRow& group : groups)
    for (std::string_view name : {group.nameFile, group.testFile, group.matrixFile}) {
      fs::path target;
      try {
        target = importTarget(directory, name);
      } catch (const std::runtime_error&) {
        // A file that `importTarget` refuses does not stop the recovery; its temporaries are
        // looked for beside its own path.
        target = databaseFilePath(directory, name);
      }
      prefixes[target.parent_path()].insert(temporaryPrefix(target));
    }
  for (const auto& [where, names] : prefixes)
    for (fs::directory_iterator entry(where, error), end; !error && entry != end;
         entry.increment(error)) {
      std::string name = entry->path().filename().string();
      for (const std::string& prefix : names)
        if (isImportTemporary(name, prefix) && ::unlink(entry->path().c_str()) == 0) {
          ++recovery.removedTemporaries;
          break;
        }
    }
  return recovery;
}

// Empty when nothing was finished or removed; otherwise one line for each of the two.
std::string recoveryReport(const ImportRecovery& recovery) {
  std::string report;
  if (!recovery.completed.empty()) {
    report += "korvid-matrix: finished an import that had stopped after writing its files: ";
    for (std::size_t i = 0; i < recovery.completed.size(); ++i)
      report += (i == 0 ? "" : ", ") + visiblePath(recovery.completed[i]);
    report += " hold what it wrote\n";
  }
  if (std::size_t removed = recovery.removedTemporaries; removed > 0)
    report += "korvid-matrix: removed " + std::to_string(removed) + " temporary file" +
              (removed == 1 ? "" : "s") +
              " of imports that had stopped before writing all their files\n";
  return report;
}

// Groups count from 1, so the row of group g stands at index g - 1.
std::vector<GroupRow> builtInRows() {
  std::vector<GroupRow> rows;
  for (OrganismGroup group = 1; group <= kGroupCount; ++group)
    rows.push_back(selectGroupRow(group));
  return rows;
}

}  // namespace korvid
