// What is computed from a matrix of percentages once and kept for it, such
// as the columns of terms that scoring adds species by species: one of each
// kind for the whole program, made again when another matrix, or the same
// one changed, is asked for, and shared read only by every thread.
#ifndef KORVID_DATABASE_KEPT_FOR_MATRIX_H_
#define KORVID_DATABASE_KEPT_FOR_MATRIX_H_

#include <cstdint>
#include <memory>
#include <mutex>

#include "database/percent_view.h"

namespace korvid {

// The Columns made by `make` from the matrix, as kept from the last call
// with the same matrix (its content stamp and size), or made now; from any
// thread. What is returned stays valid, and unchanged, for as long as it is
// held, even after another matrix has been asked for. A view's replaced
// row is not the matrix's: `make` is given the view without it, and the
// caller deals with the replaced species itself.
template <typename Columns>
std::shared_ptr<const Columns> keptForMatrix(const PercentView& matrix,
                                             void (*make)(const PercentView&, Columns&)) {
  struct Kept {
    uint64_t matrixStamp = 0;  // none is 0
    int speciesCount = 0;
    int testCount = 0;
    std::shared_ptr<const Columns> columns;
  };
  static std::mutex guard;
  static Kept kept;
  std::lock_guard<std::mutex> lock(guard);
  if (kept.matrixStamp != matrix.contentStamp || kept.speciesCount != matrix.speciesCount ||
      kept.testCount != matrix.testCount) {
    PercentView unreplaced = matrix;
    unreplaced.replacedSpecies = 0;
    auto columns = std::make_shared<Columns>();
    make(unreplaced, *columns);
    kept = {matrix.contentStamp, matrix.speciesCount, matrix.testCount, std::move(columns)};
  }
  return kept.columns;
}

}  // namespace korvid

#endif  // KORVID_DATABASE_KEPT_FOR_MATRIX_H_
