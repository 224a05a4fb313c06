#include "database/group_table.h"

#include <array>

#include "database/numbering.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

constexpr std::array<GroupRow, kGroupCount> kGroupTable{{
    {"SMYORG.DAT", "SMYTES.DAT", "SMYIDAT.DAT", 463, 23},  // Streptomyces
    {"MYCORG.DAT", "MYCTES.DAT", "MYCIDAT.DAT", 18, 17},   // Mycobacterium
    {"CRAORG.DAT", "CRATES.DAT", "CRAIDAT.DAT", 23, 18},   // Coryneform, animal isolate
    {"CRPORG.DAT", "CRPTES.DAT", "CRPIDAT.DAT", 12, 12},   // Coryneform, plant isolate
}};

}  // namespace

const GroupRow& selectGroupRow(OrganismGroup group) {
  if (group < 1 || group > kGroupCount) throw RunTimeError(ErrorCode::subscriptOutOfRange);
  return numbered(kGroupTable, group);
}

}  // namespace korvid
