/*
 * Shifts and reads whole rows of one row-major array, with index() turning 1-based rows and
 * columns into offsets.
 */
#include "platform/screen_grid.h"

#include <algorithm>

namespace korvid {

void ScreenGrid::scrollUp() {
  // The ranges overlap; a forward copy is right because the destination starts before the source.
  std::copy(cells_.begin() + kScreenColumns, cells_.begin() + index(kScrollRows + 1, 1),
            cells_.begin());
  std::fill(cells_.begin() + index(kScrollRows, 1), cells_.begin() + index(kScrollRows + 1, 1),
            ' ');
}

std::string ScreenGrid::row(int row) const {
  auto first = cells_.begin() + index(row, 1);
  return std::string(first, first + kScreenColumns);
}

bool ScreenGrid::rowBlank(int row) const {
  auto first = cells_.begin() + index(row, 1);
  return std::all_of(first, first + kScreenColumns, [](uint8_t c) { return c == ' '; });
}

}  // namespace korvid
