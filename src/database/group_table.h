// The four organism groups and their data base files.
#ifndef KORVID_DATABASE_GROUP_TABLE_H_
#define KORVID_DATABASE_GROUP_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvid {

// 1 Streptomyces, 2 Mycobacterium, 3 Coryneform (animal), 4 Coryneform (plant).
using OrganismGroup = int;
inline constexpr int kGroupCount = 4;

struct GroupRow {
  std::string_view nameFile;
  std::string_view testFile;
  std::string_view matrixFile;
  int16_t speciesCount;  // N
  int16_t testCount;     // T
};

// Row g (1..4) of the built-in table.
const GroupRow& selectGroupRow(OrganismGroup group);

// The evidence file that tools/make_data.py writes beside a group's data
// base files, XXXEVID.TSV for the name file XXXORG.DAT (what each value
// rests on; the program never reads it), or nothing for a name file named
// otherwise.
std::optional<std::string> evidenceFileName(const GroupRow& group);

}  // namespace korvid

#endif  // KORVID_DATABASE_GROUP_TABLE_H_
