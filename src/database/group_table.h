// The organism groups: what the program reads for each (its three data base
// files and their counts) and how the help texts and korvid-matrix name it.
// A group is one row of the table in group_table.cc.
#ifndef KORVID_DATABASE_GROUP_TABLE_H_
#define KORVID_DATABASE_GROUP_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvid {

// A group's number, 1..kGroupCount, its row in the table.
using OrganismGroup = int;
inline constexpr int kGroupCount = 4;

struct GroupRow {
  std::string_view nameFile;
  std::string_view testFile;
  std::string_view matrixFile;
  int16_t speciesCount;  // N
  int16_t testCount;     // T
};

// Row g (1..kGroupCount) of the built-in table; "Subscript out of range" for
// any other g.
const GroupRow& selectGroupRow(OrganismGroup group);

// The group as the help texts name it, e.g. "Mycobacterium".
std::string_view groupTitle(OrganismGroup group);
// The common start of the group's file names, e.g. "MYC".
std::string_view groupCode(OrganismGroup group);

// A line for each group, "  2  MYC  Mycobacterium" followed by its three
// file names, as both programs' help texts list the groups.
std::string groupListing();

// The evidence file that tools/make_data.py writes beside a group's data
// base files, XXXEVID.TSV for the name file XXXORG.DAT (what each value
// rests on; the program never reads it), or nothing for a name file named
// otherwise.
std::optional<std::string> evidenceFileName(const GroupRow& group);

}  // namespace korvid

#endif  // KORVID_DATABASE_GROUP_TABLE_H_
