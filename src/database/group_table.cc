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

std::optional<std::string> evidenceFileName(const GroupRow& group) {
  constexpr std::string_view kNameFileEnd = "ORG.DAT";
  std::string_view name = group.nameFile;
  if (name.size() <= kNameFileEnd.size() || !name.ends_with(kNameFileEnd)) return std::nullopt;
  return std::string(name.substr(0, name.size() - kNameFileEnd.size())) + "EVID.TSV";
}

}  // namespace korvid
