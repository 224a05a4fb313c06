// Where the diagnosis report places a candidate's score; korvid-matrix
// warns of the species names that push it to the next row.
#ifndef KORVID_IDENTIFY_REPORT_LAYOUT_H_
#define KORVID_IDENTIFY_REPORT_LAYOUT_H_

#include <cstddef>

namespace korvid {

// The column of a candidate's score, behind its name; a longer name than
// kLongestNameBesideScore pushes the score to the next row.
inline constexpr int kScoreColumn = 50;
inline constexpr std::size_t kLongestNameBesideScore = kScoreColumn - 1;

}  // namespace korvid

#endif  // KORVID_IDENTIFY_REPORT_LAYOUT_H_
