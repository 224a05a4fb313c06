// The display used when standard output is a terminal. It draws the 25 by 80
// screen in the terminal's normal screen (never the alternate one), so the
// session stays in the scrollback when the program ends.
//
// Rows: on a terminal of H >= 25 rows, screen row r is terminal row
// r + H - 25, and the rows above show lines that scrolled off the screen. On
// fewer rows the top rows are cut off; row 25 shares the terminal's last row
// with row 24 and is shown there while row 24 is blank (on 80x24 the title's
// last line stands under its box). Columns past the terminal's width are not
// drawn.
//
// Everything is collected and written in one piece at each flush. Clearing
// the screen scrolls what the terminal showed into its scrollback; a scroll of
// rows 1..24 is a newline at the terminal's last row (a scroll region only
// while row 25 must stay), so scrolled lines reach the scrollback too.
#ifndef KORVID_PLATFORM_TERMINAL_DISPLAY_H_
#define KORVID_PLATFORM_TERMINAL_DISPLAY_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/screen_grid.h"

namespace korvid {

struct TerminalSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

inline constexpr int kMinimumTerminalRows = 24;

// The size the terminal on `fd` reports; what it leaves unknown (0), or all
// of it when `fd` is no terminal, is taken as 25 rows by 80 columns.
TerminalSize terminalSize(int fd);
// The message to refuse a terminal smaller than 80 columns by 24 rows with,
// or nothing when the size will do.
std::optional<std::string> terminalTooSmall(TerminalSize size);
std::optional<std::string> terminalTooSmall(int fd);

// Puts the terminal's output state back: cursor shown in its default shape,
// scroll region reset, cursor on the row below the last row in use, so that
// the shell's prompt follows the session. Writes bytes prepared at the last
// flush of a terminal display with write(2) only, so a signal handler may
// call it. Writes nothing when there is nothing to put back, or a second time.
void restoreTerminalOutput();

class TerminalDisplay : public Display, public CellScreen {
 public:
  using SizeQuery = std::function<TerminalSize()>;
  // True once after each change of the terminal's size, and after each
  // continue from a stop: the terminal's contents are then not known, and
  // the next flush draws the whole screen again.
  using RedrawNotice = std::function<bool()>;

  // The terminal on `fd`: its size from terminalSize, redraws from
  // takeTerminalRedraw (the handlers of terminal_session.h).
  explicit TerminalDisplay(int fd);
  TerminalDisplay(int fd, SizeQuery querySize, RedrawNotice redraw);
  // Flushes and restores the terminal's output state.
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // The terminal shows the cells; it keeps no transcript.
  CellScreen* cellScreen() override { return this; }
  void flush() override;
  int outputError() const override { return outputError_; }

  void putCell(int row, int column, uint8_t code) override { model_.put(row, column, code); }
  void scrollUp() override;
  void clearAll() override;
  void placeCursor(int row, int column, CursorShape shape) override;
  void bell() override { out_ += '\a'; }

 private:
  // The screen row drawn on terminal row t, or 0 for a row above the screen.
  int screenRowOn(int terminalRow) const;
  int terminalRowOf(int screenRow) const;
  int drawnColumns() const;
  // Brings the terminal up to the screen (into out_).
  void draw();
  void drawRow(int terminalRow, const std::string& wanted);
  // The first drawing: scrolls whatever the terminal shows into its
  // scrollback and starts from a blank screen.
  void takeOverTerminal();
  // Scrolls the terminal's rows in use into the scrollback.
  void pushIntoScrollback();
  void shiftShownRows(int bottomRow);
  void moveTo(int row, int column);
  void forgetCursor() { cursorRow_ = cursorColumn_ = 0; }
  void emitCursorShape();
  int lastUsedRow() const;
  std::string restoreSequence() const;

  int fd_;
  int outputError_ = 0;
  SizeQuery querySize_;
  RedrawNotice redraw_;
  TerminalSize size_;
  ScreenGrid model_;
  // What each terminal row shows (code page 437, 80 cells); valid once taken over.
  std::vector<std::string> shown_;
  bool takenOver_ = false;
  // Where the terminal's cursor stands; 0 when not known (after the last
  // column was written the terminal's wrap is pending, so the column is not known).
  int cursorRow_ = 0, cursorColumn_ = 0;
  int wantedRow_ = 1, wantedColumn_ = 1;
  CursorShape wantedShape_ = CursorShape::thin;
  std::optional<CursorShape> shownShape_;
  std::string out_;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_TERMINAL_DISPLAY_H_
