// Likelihood scoring and ranking of every species of a matrix: the loaded
// group's, or a laboratory's own of any size.
#ifndef KORVID_IDENTIFY_SCORING_H_
#define KORVID_IDENTIFY_SCORING_H_

#include <span>
#include <string_view>
#include <vector>

#include "database/kept_for_matrix.h"
#include "database/percent_view.h"
#include "database/reference_database.h"
#include "identify/packed_variants.h"
#include "identify/test_results.h"

namespace korvid {

struct TermColumns;

// What a scoring works in and leaves behind: every species' normalised
// score, in species order (the candidate list keeps only the candidates').
// Kept by its caller from isolate to isolate, so that scoring allocates
// nothing once it has scored a matrix of the size, and asks the columns
// kept for a matrix of their keeper only when the matrix changes; used by
// one thread at a time.
struct SpeciesScores {
  PackedColumn<float> padded;       // raw, shifted, then normalised; whole lane groups
  std::vector<const double*> done;  // the term columns of the tests done
  int speciesCount = 0;
  HeldForMatrix<TermColumns> terms;  // the columns of the matrix last scored

  // Species s's score is normalised()[s - 1], of the last scoring.
  std::span<const float> normalised() const {
    return {padded.data(), static_cast<std::size_t>(speciesCount)};
  }
};

// Rebuilds the candidate list: the species whose normalised likelihood is
// at least 0.01, best first, in single-precision arithmetic; every
// species' score is left in `scores`. Result t is results[t - 1] for
// t = 1..T. The list is made to hold N rows. "Illegal function call" (line
// 940 for a "+" result, 960 for a "-" result) when a result meets a
// percentage that has no logarithm. Any number of species and tests. Any
// number of threads may score at once, views of one matrix or of several,
// each with its own list and scores: what is kept for a matrix is shared
// read only.
void scoreSpecies(const PercentView& matrix, std::string_view results, CandidateList& candidates,
                  SpeciesScores& scores);

// The same, in scores kept for the calling thread.
void scoreSpecies(const PercentView& matrix, std::string_view results, CandidateList& candidates);

// The loaded group. One group is scored from one thread at a time: the
// view taken here gives its matrix a content stamp when it has none (the
// first view after the load or a change, whatever takes it;
// PercentMatrix::contentStamp), which is not guarded for threads. Threads
// that score one group at once share a view taken before they start.
inline void scoreSpecies(const ReferenceDatabase& database, const TestResults& results,
                         CandidateList& candidates) {
  scoreSpecies(database.percentView(), results.codes(), candidates);
}

}  // namespace korvid

#endif  // KORVID_IDENTIFY_SCORING_H_
