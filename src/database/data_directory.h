// Where the data base files are found: one directory, chosen at start. A
// file is looked up by its upper-case name first, then by the same name in
// any case.
#ifndef KORVID_DATABASE_DATA_DIRECTORY_H_
#define KORVID_DATABASE_DATA_DIRECTORY_H_

#include <filesystem>
#include <optional>
#include <string_view>

namespace korvid {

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

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace korvid

#endif  // KORVID_DATABASE_DATA_DIRECTORY_H_
