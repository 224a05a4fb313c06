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

// Which matrix a view shows, as far as what is kept for it goes: views with
// the same identity show the same values (a replaced row apart).
struct MatrixIdentity {
  uint64_t stamp = 0;  // none is 0
  int speciesCount = 0;
  int testCount = 0;

  static MatrixIdentity of(const PercentView& matrix) {
    return {matrix.contentStamp, matrix.speciesCount, matrix.testCount};
  }
  bool operator==(const MatrixIdentity&) const = default;
};

// The Columns made by `make` from the matrix, as kept from the last call
// with the same matrix (its identity), or made now; from any thread. What
// is returned stays valid, and unchanged, for as long as it is held, even
// after another matrix has been asked for. A view's replaced row is not the
// matrix's: `make` is given the view without it, and the caller deals with
// the replaced species itself.
template <typename Columns>
std::shared_ptr<const Columns> keptForMatrix(const PercentView& matrix,
                                             void (*make)(const PercentView&, Columns&)) {
  struct Kept {
    MatrixIdentity matrix;
    std::shared_ptr<const Columns> columns;
  };
  static std::mutex guard;
  static Kept kept;
  std::lock_guard<std::mutex> lock(guard);
  if (kept.matrix != MatrixIdentity::of(matrix)) {
    PercentView unreplaced = matrix;
    unreplaced.replacedSpecies = 0;
    auto columns = std::make_shared<Columns>();
    make(unreplaced, *columns);
    kept = {MatrixIdentity::of(matrix), std::move(columns)};
  }
  return kept.columns;
}

// What keptForMatrix gave one thread for the matrix it last asked about,
// held by that thread: asking again for the same matrix, as a thread
// scoring isolate after isolate does, takes no lock and touches nothing
// that the other threads touch. Used by one thread at a time.
template <typename Columns>
class HeldForMatrix {
 public:
  const Columns& of(const PercentView& matrix, void (*make)(const PercentView&, Columns&)) {
    if (!columns_ || matrix_ != MatrixIdentity::of(matrix)) {
      columns_ = keptForMatrix(matrix, make);
      matrix_ = MatrixIdentity::of(matrix);
    }
    return *columns_;
  }

 private:
  MatrixIdentity matrix_;
  std::shared_ptr<const Columns> columns_;
};

}  // namespace korvid

#endif  // KORVID_DATABASE_KEPT_FOR_MATRIX_H_
