/*
 * Answers questions about a group from one constant table. Lookups by number pass through entryOf,
 * which checks the range before indexing, while evidenceFileName works from a row the caller
 * already has. References and views handed out point into static storage, so they stay valid for
 * the whole run.
 */
#include "database/group_table.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/numbering.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

struct GroupEntry {
  std::string_view code;
  std::string_view title;
  GroupRow row;
};

// A row's position is its group number: moving MYC from second place would change what group 2
// means.
constexpr GroupEntry kGroupTable[] = {
    {"SMY", "Streptomyces", {"SMYORG.DAT", "SMYTES.DAT", "SMYIDAT.DAT", 463, 23}},
    {"MYC", "Mycobacterium", {"MYCORG.DAT", "MYCTES.DAT", "MYCIDAT.DAT", 18, 17}},
    {"CRA", "Coryneform, animal isolate", {"CRAORG.DAT", "CRATES.DAT", "CRAIDAT.DAT", 23, 18}},
    {"CRP", "Coryneform, plant isolate", {"CRPORG.DAT", "CRPTES.DAT", "CRPIDAT.DAT", 12, 12}},
};
static_assert(std::size(kGroupTable) == kGroupCount, "kGroupCount counts the rows of the table");

// korvid-matrix takes a group by its code, the start of each of its files.
constexpr bool filesStartWithCode(const GroupEntry& entry) {
  // The empty code is refused separately because every name starts with an empty string.
  return !entry.code.empty() && entry.row.nameFile.starts_with(entry.code) &&
         entry.row.testFile.starts_with(entry.code) && entry.row.matrixFile.starts_with(entry.code);
}
static_assert(std::all_of(std::begin(kGroupTable), std::end(kGroupTable), filesStartWithCode));

const GroupEntry& entryOf(OrganismGroup group) {
  if (group < 1 || group > kGroupCount) throw RunTimeError(ErrorCode::subscriptOutOfRange);
  return numbered(kGroupTable, group);
}

}  // namespace

const GroupRow& selectGroupRow(OrganismGroup group) { return entryOf(group).row; }

std::string_view groupTitle(OrganismGroup group) { return entryOf(group).title; }

std::string_view groupCode(OrganismGroup group) { return entryOf(group).code; }

std::string groupListing() {
  std::size_t titleWidth = 0;
  for (const GroupEntry& entry : kGroupTable) titleWidth = std::max(titleWidth, entry.title.size());
  std::string listing;
  for (OrganismGroup group = 1; group <= kGroupCount; ++group) {
    const GroupEntry& entry = entryOf(group);
    // Titles are padded to the widest plus two blanks, so the file names line up: with a widest
    // title of 26 characters, "Mycobacterium" (13) gets 15 blanks.
    listing += "  " + std::to_string(group) + "  " + std::string(entry.code) + "  " +
               std::string(entry.title) + std::string(titleWidth - entry.title.size() + 2, ' ') +
               std::string(entry.row.nameFile) + " " + std::string(entry.row.testFile) + " " +
               std::string(entry.row.matrixFile) + "\n";
  }
  return listing;
}

std::optional<std::string> evidenceFileName(const GroupRow& group) {
  constexpr std::string_view kNameFileEnd = "ORG.DAT";
  std::string_view name = group.nameFile;
  // A bare "ORG.DAT" is refused too, as it leaves no group prefix. "MYCORG.DAT" loses its last 7
  // characters and becomes "MYCEVID.TSV".
  if (name.size() <= kNameFileEnd.size() || !name.ends_with(kNameFileEnd)) return std::nullopt;
  return std::string(name.substr(0, name.size() - kNameFileEnd.size())) + "EVID.TSV";
}

}  // namespace korvid
