// What the values of a group's matrix rest on, from the evidence file that
// tools/make_data.py writes beside the data base files (XXXEVID.TSV for
// XXXORG.DAT): tab-separated rows of species, test, code, basis ("sourced"
// or "recalled"), source and evidence, one or more per coded value; a value
// without a row is not known and holds 50. The program itself never reads
// the file.
#ifndef KORVID_MATRIX_EVIDENCE_SHARES_H_
#define KORVID_MATRIX_EVIDENCE_SHARES_H_

#include <optional>
#include <string>
#include <vector>

#include "database/data_directory.h"
#include "database/group_table.h"
#include "database/reference_database.h"
#include "matrix/database_text.h"

namespace korvid {

struct EvidenceSummary {
  std::string fileName;
  // Whether the file describes the matrix: every row names a species and a
  // test of the group and gives a code whose percentage the matrix holds,
  // and every value without a row holds 50.
  bool matches = false;
  // When it matches, the shares counted from the file, as
  // "P % sourced (N), P % recalled (N), P % unknown (N)" (the figures of the
  // bundled groups are stated in data/SOURCES.md); otherwise the first
  // disagreement found.
  std::string text;
  // When it matches, [s - 1][t - 1]: the value has no row, not known (a 50
  // with a row, coded "v", is variable).
  std::vector<std::vector<bool>> notKnown;
};

// The shares of the group's values that are sourced, recalled and unknown,
// or nothing when no evidence file lies beside its data base files. Names
// are as read from the name and test files (code page 437).
std::optional<EvidenceSummary> summarizeEvidence(const DataDirectory& directory,
                                                 const GroupRow& group,
                                                 const std::vector<std::string>& speciesNames,
                                                 const std::vector<std::string>& testNames,
                                                 const PercentMatrix& percent);

// Which of the group's values are not known: of the evidence file beside
// its data base files, when that describes them, the values without a row;
// otherwise nothing, every 50 being taken as not known.
std::optional<std::vector<std::vector<bool>>> notKnownByEvidence(const DataDirectory& directory,
                                                                 const GroupRow& group,
                                                                 const GroupMatrix& matrix,
                                                                 const PercentMatrix& percent);

// The file's name and its shares ("SMYEVID.TSV: values P % sourced (N), ..."),
// or what keeps the shares from being shown.
std::string evidenceSentence(const EvidenceSummary& summary);

}  // namespace korvid

#endif  // KORVID_MATRIX_EVIDENCE_SHARES_H_
