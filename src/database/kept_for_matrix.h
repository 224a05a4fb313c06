// What is computed from a loaded percent matrix once and kept for it, such
// as the columns of terms that scoring adds species by species: one of each
// kind per thread, made again when another matrix, or the same one changed,
// is asked for.
#ifndef KORVID_DATABASE_KEPT_FOR_MATRIX_H_
#define KORVID_DATABASE_KEPT_FOR_MATRIX_H_

#include <cstdint>
#include <memory>

#include "database/reference_database.h"

namespace korvid {

// The Columns made by `make` from the database's matrix and counts, as
// kept from the last call with the same matrix (its content stamp) and
// counts on this thread, or made now. Valid until the next call for the
// same kind on this thread. What is kept is per thread, but the matrix is
// not: one matrix is used from one thread at a time, since taking its
// content stamp may write it.
template <typename Columns>
const Columns& keptForMatrix(const ReferenceDatabase& database,
                             void (*make)(const ReferenceDatabase&, Columns&)) {
  struct Kept {
    uint64_t matrixStamp = 0;  // none is 0
    int speciesCount = 0;
    int testCount = 0;
    std::unique_ptr<Columns> columns = std::make_unique<Columns>();
  };
  thread_local Kept kept;
  const uint64_t stamp = database.percent.contentStamp();
  if (kept.matrixStamp != stamp || kept.speciesCount != database.speciesCount() ||
      kept.testCount != database.testCount()) {
    make(database, *kept.columns);
    kept.matrixStamp = stamp;
    kept.speciesCount = database.speciesCount();
    kept.testCount = database.testCount();
  }
  return *kept.columns;
}

}  // namespace korvid

#endif  // KORVID_DATABASE_KEPT_FOR_MATRIX_H_
