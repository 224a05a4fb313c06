// What is computed from a matrix of percentages once and kept for it, such
// as the columns of terms that scoring adds species by species: one of each
// kind per thread, made again when another matrix, or the same one changed,
// is asked for.
#ifndef KORVID_DATABASE_KEPT_FOR_MATRIX_H_
#define KORVID_DATABASE_KEPT_FOR_MATRIX_H_

#include <cstdint>
#include <memory>

#include "database/percent_view.h"

namespace korvid {

// The Columns made by `make` from the matrix, as kept from the last call
// with the same matrix (its content stamp and size) on this thread, or made
// now. Valid until the next call for the same kind on this thread. A view's
// replaced row is not the matrix's: `make` reads the matrix through
// `values` alone, and the caller deals with the replaced species itself.
template <typename Columns>
const Columns& keptForMatrix(const PercentView& matrix,
                             void (*make)(const PercentView&, Columns&)) {
  struct Kept {
    uint64_t matrixStamp = 0;  // none is 0
    int speciesCount = 0;
    int testCount = 0;
    std::unique_ptr<Columns> columns = std::make_unique<Columns>();
  };
  thread_local Kept kept;
  if (kept.matrixStamp != matrix.contentStamp || kept.speciesCount != matrix.speciesCount ||
      kept.testCount != matrix.testCount) {
    PercentView unreplaced = matrix;
    unreplaced.replacedSpecies = 0;
    make(unreplaced, *kept.columns);
    kept.matrixStamp = matrix.contentStamp;
    kept.speciesCount = matrix.speciesCount;
    kept.testCount = matrix.testCount;
  }
  return *kept.columns;
}

}  // namespace korvid

#endif  // KORVID_DATABASE_KEPT_FOR_MATRIX_H_
