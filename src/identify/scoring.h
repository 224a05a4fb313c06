// Likelihood scoring and ranking of every species of the loaded group.
#ifndef KORVID_IDENTIFY_SCORING_H_
#define KORVID_IDENTIFY_SCORING_H_

#include "database/reference_database.h"
#include "identify/test_results.h"

namespace korvid {

// Rebuilds the candidate list: the species whose normalised likelihood is
// at least 0.01, best first, in single-precision arithmetic. "Illegal
// function call" (line 940 for a "+" result, 960 for a "-" result) when a
// result meets a percentage that has no logarithm. One matrix is scored
// from one thread at a time: its first scoring gives it its content stamp
// (PercentMatrix::contentStamp), which is not guarded for threads.
void scoreSpecies(const ReferenceDatabase& database, const TestResults& results,
                  CandidateList& candidates);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_SCORING_H_
