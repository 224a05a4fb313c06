/*
 * Keeps the last cursor placement and reads rows back without trailing blanks.
 */
#include "support/virtual_display.h"

namespace korvid {

void VirtualDisplay::placeCursor(int row, int column, CursorShape shape) {
  cursorRow_ = row, cursorColumn_ = column, cursorShape_ = shape;
}

std::string VirtualDisplay::trimmedRow(int row) const {
  std::string text = grid_.row(row);
  // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> VirtualDisplay::rows(int first, int last) const {
  std::vector<std::string> result;
  for (int r = first; r <= last; ++r) result.push_back(trimmedRow(r));
  return result;
}

}  // namespace korvid
