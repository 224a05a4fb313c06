// Steps 5 and 6 of the scoring: the species at the threshold or above kept
// in the candidate list, then ranked best first.
#ifndef KORVID_IDENTIFY_CANDIDATE_RANKING_H_
#define KORVID_IDENTIFY_CANDIDATE_RANKING_H_

#include <span>

#include "identify/test_results.h"

namespace korvid {

// The single-precision 0.01 (0.009999999776482582): a normalised score of
// at least this makes its species a candidate.
inline constexpr float kCandidateThreshold = 0.01f;

// Rows 1..N take the normalised scores (species s's at row s), and each
// species at the threshold or above is moved up to the next candidate row
// as soon as its row is written, so that rows 1..count hold the candidates
// in species order; then they are ranked.
void keepCandidates(std::span<const float> normalised, CandidateList& candidates);

// Exchange sort of rows 1..count, best first. The comparison is strict:
// equal scores are never exchanged with each other, though exchanges with
// others may reorder them.
void rankCandidates(CandidateList& candidates);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_CANDIDATE_RANKING_H_
