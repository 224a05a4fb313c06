// What a result adds to each species' score, computed once per matrix: for
// each test and result, the term of every species in species order, the
// double that std::log gives (ln P for "+", ln (100 - P) for "-"), so that
// a test done is one packed pass over its column.
#ifndef KORVID_IDENTIFY_TERM_COLUMNS_H_
#define KORVID_IDENTIFY_TERM_COLUMNS_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "database/kept_for_matrix.h"
#include "database/percent_view.h"
#include "identify/packed_variants.h"
#include "platform/numbering.h"

namespace korvid {

enum ResultColumn { kPositive = 0, kNegative = 1 };

struct TermColumns {
  std::size_t paddedSpecies = 0;
  // Column (test - 1) * 2 + ResultColumn holds species s at
  // column * paddedSpecies + s - 1; 0 beyond the matrix's species.
  PackedColumn<double> terms;
  std::vector<bool> everyTermHasLogarithm;  // by column

  static std::size_t index(int test, ResultColumn result) { return indexOf(test) * 2 + result; }
  const double* column(int test, ResultColumn result) const {
    return terms.data() + index(test, result) * paddedSpecies;
  }
};

// The columns of the matrix's own rows (a view's replaced row left out).
void makeTermColumns(const PercentView& matrix, TermColumns& columns);

// The columns of the matrix as kept for it (keptForMatrix): made at the
// first call for the matrix and then shared, read only, by every thread;
// held in `held`, the calling thread's, until it asks for another matrix.
const TermColumns& termColumnsOf(const PercentView& matrix, HeldForMatrix<TermColumns>& held);

// The columns of the tests done ("+" or "-"), in test order, into `done`;
// whether every term in them has a logarithm.
bool selectDoneColumns(const TermColumns& columns, std::string_view results, int testCount,
                       std::vector<const double*>& done);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_TERM_COLUMNS_H_
