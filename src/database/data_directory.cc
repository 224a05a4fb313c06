#include "database/data_directory.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "database/group_table.h"
#include "platform/visible_text.h"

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

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // The sizes are compared first because std::equal reads as many bytes of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

std::string importTemporaryPrefix(std::string_view fileName) {
  return "." + std::string(fileName) + ".new-";
}

bool isImportTemporary(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == s.npos;
  };
  std::size_t dash = name.find('-');
  return dash != name.npos && digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

namespace {

// Whether a file of this name in the data directory is one it owns: a name
// of the group table's files or the groups' evidence files, the import
// record's, or a temporary of one of them, in any case.
bool isOwnedName(std::string_view name) {
  const std::vector<std::string_view> groupFiles = groupFileNames();
  std::vector<std::string> owned(groupFiles.begin(), groupFiles.end());
  for (OrganismGroup group = 1; group <= kGroupCount; ++group)
    if (std::optional<std::string> evidence = evidenceFileName(selectGroupRow(group)))
      owned.push_back(*evidence);
  owned.emplace_back(kImportRecordName);
  for (const std::string& file : owned) {
    if (sameNameIgnoringCase(name, file)) return true;
    std::string prefix = importTemporaryPrefix(file);
    if (name.size() > prefix.size() &&
        sameNameIgnoringCase(name.substr(0, prefix.size()), prefix) &&
        isImportTemporary(prefix + std::string(name.substr(prefix.size())), prefix))
      return true;
  }
  return false;
}

}  // namespace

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

bool DataDirectory::ownsFile(const std::filesystem::path& path) const {
  namespace fs = std::filesystem;
  auto ownedHere = [&](const fs::path& file) {
    std::error_code error;
    const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    return fs::equivalent(parent, path_, error) && isOwnedName(file.filename().string());
  };
  // The path and each link on the way to what it names, which a write
  // would create when it does not exist.
  fs::path hop = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    if (ownedHere(hop)) return true;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(hop, error))) break;
    fs::path target = fs::read_symlink(hop, error);
    if (error) break;
    hop = target.is_absolute() ? target : hop.parent_path() / target;
  }
  std::error_code error;
  for (fs::directory_iterator entry(path_, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code notSame;
    if (isOwnedName(entry->path().filename().string()) &&
        fs::equivalent(path, entry->path(), notSame))
      return true;
  }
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
  if (!std::filesystem::exists(std::filesystem::symlink_status(record, error))) return std::nullopt;
  return visiblePath(record) +
         ": an import of data base files did not finish, and the files of a group may be "
         "partly old and partly new; 'korvid-matrix check " +
         visiblePath(path_) + "' finishes it";
}

void DataDirectory::refuseUnfinishedImport() const {
  if (std::optional<std::string> unfinished = unfinishedImport())
    throw UnfinishedImport(*unfinished);
}

}  // namespace korvid
