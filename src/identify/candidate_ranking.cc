/*
 * Builds the candidate list in place from the normalised scores and sorts it best first, moving
 * each score together with its species number.
 */
#include "identify/candidate_ranking.h"

#include "platform/numbering.h"

namespace korvid {

// The move never overwrites a row before it has been read, since the count
// never exceeds the row.
void keepCandidates(std::span<const float> normalised, CandidateList& candidates) {
  const int speciesCount = static_cast<int>(normalised.size());
  candidates.holdRows(speciesCount);
  candidates.count = 0;
  for (int species = 1; species <= speciesCount; ++species) {
    const float score = numbered(normalised, species);
    // Scores 0.002, 0.7 and 0.3 put species 2 in row 1 and species 3 in row 2; row 3 keeps its own
    // copy beyond count.
    candidates.setRow(species, score, static_cast<float>(species));
    if (score >= kCandidateThreshold)
      candidates.setRow(++candidates.count, score, static_cast<float>(species));
  }
  rankCandidates(candidates);
}

void rankCandidates(CandidateList& candidates) {
  // After pass j, row j holds the highest score of rows j to count; lists of none or one need no
  // pass.
  for (int j = 1; j < candidates.count; ++j) {
    for (int i = j + 1; i <= candidates.count; ++i) {
      if (candidates.score(j) < candidates.score(i)) {
        float score = candidates.score(j);
        float species = candidates.speciesValue(j);
        candidates.setRow(j, candidates.score(i), candidates.speciesValue(i));
        candidates.setRow(i, score, species);
      }
    }
  }
}

}  // namespace korvid
