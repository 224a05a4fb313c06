// The display of tests: the 25 by 80 grid, the cursor, the bells, and the
// transcript of the printed flow, all readable.
#ifndef KORVID_TESTS_SUPPORT_VIRTUAL_DISPLAY_H_
#define KORVID_TESTS_SUPPORT_VIRTUAL_DISPLAY_H_

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/screen_grid.h"
#include "platform/transcript.h"

namespace korvid {

class VirtualDisplay : public Display, public CellScreen, public TranscriptFlow {
 public:
  // Both faces, for tests to read.
  CellScreen* cellScreen() override { return this; }
  TranscriptFlow* transcriptFlow() override { return this; }
  void flush() override { ++flushes_; }

  void putCell(int row, int column, uint8_t code) override { grid_.put(row, column, code); }
  void scrollUp() override { grid_.scrollUp(); }
  void clearAll() override { grid_.clear(); }
  void placeCursor(int row, int column, CursorShape shape) override;
  void bell() override { ++bells_; }
  void jump() override { transcript_.jump(); }
  void character(uint8_t code) override { transcript_.character(code); }
  void lineBreak() override { transcript_.lineBreak(); }
  void typedLine(std::string_view text) override { transcript_.typedLine(text); }

  const ScreenGrid& grid() const { return grid_; }
  // Row 1..25 as 80 characters, or without its trailing blanks.
  std::string row(int row) const { return grid_.row(row); }
  std::string trimmedRow(int row) const;
  // Rows first..last, trimmed.
  std::vector<std::string> rows(int first = 1, int last = kScreenRows) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  CursorShape cursorShape() const { return cursorShape_; }
  int bells() const { return bells_; }
  int flushes() const { return flushes_; }
  const std::string& transcript() const { return transcript_.text(); }

 private:
  ScreenGrid grid_;
  Transcript transcript_;
  int cursorRow_ = 1, cursorColumn_ = 1;
  CursorShape cursorShape_ = CursorShape::thin;
  int bells_ = 0;
  int flushes_ = 0;
};

}  // namespace korvid

#endif  // KORVID_TESTS_SUPPORT_VIRTUAL_DISPLAY_H_
