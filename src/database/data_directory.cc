/*
 * Looks up the group table's file names in one directory, asking the file system afresh on each
 * call. find does the lookup, groupFiles runs it over the table, and atStart and namesGroupFile
 * build on that. File system errors count as "not there" instead of being thrown. The lookups
 * ignore the import record, so a caller that needs consistent files has to call
 * refuseUnfinishedImport itself.
 */
#include "database/data_directory.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "database/group_table.h"

namespace korvid {
namespace {

// The names of the twelve files of the group table, group by group.
std::vector<std::string_view> groupFileNames() {
  std::vector<std::string_view> names;
  for (OrganismGroup group = 1; group <= kGroupCount; ++group) {
    const GroupRow& row = selectGroupRow(group);
    names.insert(names.end(), {row.nameFile, row.testFile, row.matrixFile});
  }
  return names;
}

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // The sizes are compared first because std::equal reads as many bytes of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

DataDirectory DataDirectory::atStart(const std::filesystem::path& current,
                                     const std::filesystem::path& installed) {
  DataDirectory here(current);
  std::error_code error;
  if (!here.groupFiles().empty() || !std::filesystem::is_directory(installed, error)) return here;
  return DataDirectory(installed);
}

std::vector<std::filesystem::path> DataDirectory::groupFiles() const {
  std::vector<std::filesystem::path> files;
  for (std::string_view name : groupFileNames())
    if (std::optional<std::filesystem::path> found = find(name)) files.push_back(*found);
  return files;
}

bool DataDirectory::namesGroupFile(const std::filesystem::path& path) const {
  namespace fs = std::filesystem;
  std::error_code error;
  // A bare file name has an empty parent, which stands for the current directory but is no path
  // that fs::equivalent could find.
  const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (fs::equivalent(parent, path_, error)) {
    const std::string name = path.filename().string();
    for (std::string_view groupFile : groupFileNames())
      if (sameNameIgnoringCase(name, groupFile)) return true;
  }
  // Catches links: a path elsewhere that leads to the same file as one in this directory. A path
  // that does not exist matches nothing here.
  for (const fs::path& file : groupFiles())
    if (fs::equivalent(path, file, error)) return true;
  return false;
}

std::optional<std::filesystem::path> DataDirectory::find(std::string_view fileName) const {
  std::error_code error;
  std::filesystem::path exact = path_ / fileName;
  // symlink_status does not follow a link, so a link whose target is gone still counts as the
  // file.
  if (std::filesystem::exists(std::filesystem::symlink_status(exact, error))) return exact;

  // Several names may differ from it only in case: take the first in byte
  // order, so the choice does not depend on the order of the directory.
  std::vector<std::string> matches;
  // An error ends the loop, and the names gathered before it still count.
  for (std::filesystem::directory_iterator entry(path_, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (sameNameIgnoringCase(name, fileName)) matches.push_back(std::move(name));
  }
  if (matches.empty()) return std::nullopt;
  // Capitals come before small letters in byte order: of "Ab" and "ab" this takes "Ab".
  return path_ / *std::min_element(matches.begin(), matches.end());
}

std::optional<std::string> DataDirectory::unfinishedImport() const {
  std::filesystem::path record = path_ / kImportRecordName;
  std::error_code error;
  // Only the presence of the record counts; its content is not read.
  if (!std::filesystem::exists(std::filesystem::symlink_status(record, error))) return std::nullopt;
  return record.string() +
         ": an import of data base files did not finish, and the files of a group may be "
         "partly old and partly new; 'korvid-matrix check " +
         path_.string() + "' finishes it";
}

void DataDirectory::refuseUnfinishedImport() const {
  if (std::optional<std::string> unfinished = unfinishedImport())
    throw UnfinishedImport(*unfinished);
}

}  // namespace korvid
