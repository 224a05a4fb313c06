// Likelihood scoring and ranking of every species of a matrix: the loaded
// group's, or a laboratory's own of any size.
#ifndef KORVID_IDENTIFY_SCORING_H_
#define KORVID_IDENTIFY_SCORING_H_

#include <string_view>

#include "database/percent_view.h"
#include "database/reference_database.h"
#include "identify/test_results.h"

namespace korvid {

// Rebuilds the candidate list: the species whose normalised likelihood is
// at least 0.01, best first, in single-precision arithmetic. Result t is
// results[t - 1] for t = 1..T. The list is made to hold N rows. "Illegal
// function call" (line 940 for a "+" result, 960 for a "-" result) when a
// result meets a percentage that has no logarithm. Any number of species
// and tests; views of one matrix may be scored from several threads at once.
void scoreSpecies(const PercentView& matrix, std::string_view results, CandidateList& candidates);

// The loaded group. One group is scored from one thread at a time: its
// first scoring gives it its content stamp (PercentMatrix::contentStamp),
// which is not guarded for threads.
inline void scoreSpecies(const ReferenceDatabase& database, const TestResults& results,
                         CandidateList& candidates) {
  scoreSpecies(database.percentView(), results.codes(), candidates);
}

}  // namespace korvid

#endif  // KORVID_IDENTIFY_SCORING_H_
