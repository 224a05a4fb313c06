/*
 * Turns a matrix's percentages into logarithms stored by test and result, then picks the columns
 * an isolate's results call for. The table is built through the holder and reused between
 * scorings. Selection yields pointers into it, which stay usable only while that table is held.
 */
#include "identify/term_columns.h"

#include <cmath>

#include "identify/identification_rules.h"
#include "platform/numbering.h"

namespace korvid {

void makeTermColumns(const PercentView& matrix, TermColumns& columns) {
  columns.paddedSpecies = static_cast<std::size_t>(paddedSpecies(matrix.speciesCount));
  const std::size_t columnCount = static_cast<std::size_t>(matrix.testCount) * 2;
  columns.terms.assign(columnCount * columns.paddedSpecies, 0.0);
  columns.everyTermHasLogarithm.assign(columnCount, true);
  for (int species = 1; species <= matrix.speciesCount; ++species) {
    const int16_t* row = matrix.row(species);
    for (int test = 1; test <= matrix.testCount; ++test) {
      // Ordered as ResultColumn: 95 percent gives 95 for "+" and 5 for "-".
      const int arguments[2] = {row[test - 1], 100 - row[test - 1]};
      for (ResultColumn result : {kPositive, kNegative}) {
        const std::size_t column = TermColumns::index(test, result);
        const int argument = arguments[result];
        if (argument > 0) {
          // With 8 padded species, test 2 "-" is column 3, so species 5 lands at 3 * 8 + 4 = 28.
          columns.terms[column * columns.paddedSpecies + indexOf(species)] =
              std::log(static_cast<double>(argument));
        } else {
          // The term stays 0.0, the same as ln 1, so only this flag tells them apart; one such
          // species marks the whole column.
          columns.everyTermHasLogarithm[column] = false;
        }
      }
    }
  }
}

const TermColumns& termColumnsOf(const PercentView& matrix, HeldForMatrix<TermColumns>& held) {
  return held.of(matrix, makeTermColumns);
}

bool selectDoneColumns(const TermColumns& columns, std::string_view results, int testCount,
                       std::vector<const double*>& done) {
  done.clear();
  bool everyTermHasLogarithm = true;
  for (int test = 1; test <= testCount; ++test) {
    // Needs at least testCount codes in results.
    const char code = results[indexOf(test)];
    if (!isDone(code)) continue;
    const ResultColumn result = code == '+' ? kPositive : kNegative;
    everyTermHasLogarithm =
        everyTermHasLogarithm && columns.everyTermHasLogarithm[TermColumns::index(test, result)];
    // Added even when the flag has turned false, so the caller must check the return value.
    done.push_back(columns.column(test, result));
  }
  return everyTermHasLogarithm;
}

}  // namespace korvid
