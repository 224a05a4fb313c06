// Where the data base files are found: one directory, chosen at start. A
// file is looked up by its upper-case name first, then by the same name in
// any case.
#ifndef KORVID_DATABASE_DATA_DIRECTORY_H_
#define KORVID_DATABASE_DATA_DIRECTORY_H_

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvid {

// The record that korvid-matrix import keeps in the data directory while
// it puts a group's new files in place. While it exists, the files of a
// group may be partly old and partly new.
inline constexpr std::string_view kImportRecordName = ".korvid-import";

// Whether two names are the same but for the case of the letters a to z
// (other bytes must be equal).
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// korvid-matrix import writes a new file under a temporary name beside the
// file it replaces: this prefix (".MYCORG.DAT.new-"), then "PID-N".
std::string importTemporaryPrefix(std::string_view fileName);
// Whether `name` is a temporary of the prefix's file.
bool isImportTemporary(std::string_view name, std::string_view prefix);

// The files cannot be read as one data base: what() says why, as
// DataDirectory::unfinishedImport() does.
class UnfinishedImport : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DataDirectory {
 public:
  DataDirectory() : path_(".") {}
  explicit DataDirectory(std::filesystem::path path) : path_(std::move(path)) {}

  // The current directory when it holds any of the group table's files,
  // otherwise the installed data directory (when it exists).
  static DataDirectory atStart(const std::filesystem::path& current,
                               const std::filesystem::path& installed);

  // The path of the file with this name, or nothing when there is none.
  std::optional<std::filesystem::path> find(std::string_view fileName) const;
  // The paths of the group table's files that the directory holds.
  std::vector<std::filesystem::path> groupFiles() const;
  // Whether writing the path would write a file that the directory owns:
  // one of the group table's files, a group's evidence file, the import
  // record or a temporary of an import. By any of their names, in any case
  // and existing or not, in this directory (as find() would take a file
  // made there), the path itself or what its links lead to; or a file that
  // the directory holds under such a name, reached by another.
  bool ownsFile(const std::filesystem::path& path) const;

  // Why the files cannot be read as one data base (the record of an import
  // that did not finish), or nothing.
  std::optional<std::string> unfinishedImport() const;
  // Throws UnfinishedImport while there is such a record. Reads only.
  void refuseUnfinishedImport() const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace korvid

#endif  // KORVID_DATABASE_DATA_DIRECTORY_H_
