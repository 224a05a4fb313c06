// The 25 by 80 cells of the text screen, as a display keeps them.
#ifndef KORVID_PLATFORM_SCREEN_GRID_H_
#define KORVID_PLATFORM_SCREEN_GRID_H_

#include <array>
#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/numbering.h"

namespace korvid {

class ScreenGrid {
 public:
  ScreenGrid() { clear(); }

  uint8_t at(int row, int column) const { return cells_[index(row, column)]; }
  void put(int row, int column, uint8_t code) { cells_[index(row, column)] = code; }
  void clear() { cells_.fill(' '); }
  // Rows 1..24 up by one; row 24 blank; row 25 untouched.
  void scrollUp();
  // The 80 code page 437 characters of a row.
  std::string row(int row) const;
  bool rowBlank(int row) const;

 private:
  static std::size_t index(int row, int column) {
    return indexOf(row) * kScreenColumns + indexOf(column);
  }
  std::array<uint8_t, kScreenRows * kScreenColumns> cells_;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_SCREEN_GRID_H_
