#include "platform/terminal_display.h"

#include <cerrno>

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/fd_output.h"
#include "platform/numbering.h"
#include "platform/terminal_session.h"

namespace korvid {
namespace {

// Cells that already show the right character are written again rather than
// jumped over when the gap is this short: a cursor move costs as much.
constexpr int kRewriteGap = 4;

const std::string kBlankRow(kScreenColumns, ' ');

bool blank(const std::string& row) { return row.find_first_not_of(' ') == std::string::npos; }

std::string csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

std::string cursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

// Some terminals draw the symbols of the control codes (smiling faces, card
// suits) two cells wide, so the cursor is not trusted after one.
bool controlGlyph(uint8_t code) { return (code != 0 && code < 32) || code == 127; }

TerminalSize usable(TerminalSize size) {
  return {std::max(size.rows, 1), std::max(size.columns, 1)};
}

// The restore bytes of the display flushed last, for restoreTerminalOutput.
// Two slots: a new sequence is written into the idle one and then made
// current, so a signal arriving meanwhile writes the previous one whole.
struct PublishedRestore {
  std::array<std::array<char, 128>, 2> bytes{};
  std::array<std::size_t, 2> size{};
  std::array<int, 2> fd{};
  std::atomic<int> current{-1};
};
static_assert(std::atomic<int>::is_always_lock_free);
PublishedRestore published;

void publishRestore(int fd, const std::string& sequence) {
  int slot = published.current.load() == 0 ? 1 : 0;
  auto index = static_cast<std::size_t>(slot);
  std::size_t size = std::min(sequence.size(), published.bytes[index].size());
  std::memcpy(published.bytes[index].data(), sequence.data(), size);
  published.size[index] = size;
  published.fd[index] = fd;
  published.current.store(slot);
}

}  // namespace

TerminalSize terminalSize(int fd) {
  TerminalSize size;
  winsize reported{};
  if (::ioctl(fd, TIOCGWINSZ, &reported) == 0) {
    if (reported.ws_row > 0) size.rows = reported.ws_row;
    if (reported.ws_col > 0) size.columns = reported.ws_col;
  }
  return size;
}

std::optional<std::string> terminalTooSmall(TerminalSize size) {
  if (size.columns >= kScreenColumns && size.rows >= kMinimumTerminalRows) return std::nullopt;
  return "korvid: the terminal is " + std::to_string(size.columns) + " columns by " +
         std::to_string(size.rows) + " rows; korvid needs at least " +
         std::to_string(kScreenColumns) + " columns and " + std::to_string(kMinimumTerminalRows) +
         " rows. Enlarge the window and start again.";
}

std::optional<std::string> terminalTooSmall(int fd) {
  if (!::isatty(fd)) return std::nullopt;
  return terminalTooSmall(terminalSize(fd));
}

void restoreTerminalOutput() {
  int slot = published.current.exchange(-1);
  if (slot < 0) return;
  auto index = static_cast<std::size_t>(slot);
  writeFully(published.fd[index], published.bytes[index].data(), published.size[index]);
}

TerminalDisplay::TerminalDisplay(int fd)
    : TerminalDisplay(
          fd, [fd] { return terminalSize(fd); }, takeTerminalRedraw) {}

TerminalDisplay::TerminalDisplay(int fd, SizeQuery querySize, RedrawNotice redraw)
    : fd_(fd),
      querySize_(std::move(querySize)),
      redraw_(std::move(redraw)),
      size_(usable(querySize_())) {}

TerminalDisplay::~TerminalDisplay() {
  // A display that never showed anything leaves the terminal alone.
  bool screenBlank = true;
  for (int row = 1; row <= kScreenRows; ++row) screenBlank = screenBlank && model_.rowBlank(row);
  if (takenOver_ || !out_.empty() || !screenBlank) flush();
  restoreTerminalOutput();
}

int TerminalDisplay::screenRowOn(int terminalRow) const {
  if (size_.rows >= kScreenRows) return std::max(terminalRow - (size_.rows - kScreenRows), 0);
  if (terminalRow < size_.rows) return terminalRow + (kScrollRows - size_.rows);
  return model_.rowBlank(kScrollRows) && !model_.rowBlank(kScreenRows) ? kScreenRows : kScrollRows;
}

int TerminalDisplay::terminalRowOf(int screenRow) const {
  if (size_.rows >= kScreenRows) return screenRow + (size_.rows - kScreenRows);
  if (screenRow == kScreenRows) return size_.rows;
  return std::max(screenRow - (kScrollRows - size_.rows), 1);
}

int TerminalDisplay::drawnColumns() const { return std::min(kScreenColumns, size_.columns); }

void TerminalDisplay::placeCursor(int row, int column, CursorShape shape) {
  wantedRow_ = row, wantedColumn_ = column, wantedShape_ = shape;
}

void TerminalDisplay::takeOverTerminal() {
  // From the cursor's row (the shell leaves it below its last line), enough
  // newlines to scroll everything shown into the scrollback.
  out_ += '\r';
  out_.append(static_cast<std::size_t>(size_.rows), '\n');
  out_ += "\x1b[H\x1b[J";
  shown_.assign(static_cast<std::size_t>(size_.rows), kBlankRow);
  cursorRow_ = cursorColumn_ = 1;
  takenOver_ = true;
}

void TerminalDisplay::draw() {
  if (!takenOver_) takeOverTerminal();
  for (int t = 1; t <= size_.rows; ++t)
    if (int row = screenRowOn(t)) drawRow(t, model_.row(row));
}

void TerminalDisplay::drawRow(int terminalRow, const std::string& wanted) {
  std::string& shown = numbered(shown_, terminalRow);
  const int columns = drawnColumns();
  int lastFilled = columns;  // columns past it are blank in `wanted`
  while (lastFilled > 0 && numbered(wanted, lastFilled) == ' ') --lastFilled;
  auto differs = [&](int column) { return numbered(wanted, column) != numbered(shown, column); };
  for (int column = 1; column <= columns;) {
    if (!differs(column)) {
      ++column;
      continue;
    }
    if (column > lastFilled) {
      moveTo(terminalRow, column);
      out_ += "\x1b[K";
      std::fill(shown.begin() + column - 1, shown.end(), ' ');
      return;
    }
    int end = column;
    for (int next = column + 1; next <= lastFilled && next <= end + kRewriteGap; ++next)
      if (differs(next)) end = next;
    for (; column <= end; ++column) {
      auto code = static_cast<uint8_t>(numbered(wanted, column));
      moveTo(terminalRow, column);
      appendUtf8(out_, cp437ToUnicode(code));
      numbered(shown, column) = static_cast<char>(code);
      if (controlGlyph(code))
        forgetCursor();
      else
        cursorColumn_ = column < size_.columns ? column + 1 : 0;
    }
  }
}

void TerminalDisplay::moveTo(int row, int column) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  if (cursorRow_ == row && column == 1) {
    out_ += '\r';
  } else if (cursorRow_ == row && cursorColumn_ != 0) {
    int step = column - cursorColumn_;
    out_ += csi(std::abs(step), step > 0 ? 'C' : 'D');
  } else if (cursorRow_ != 0 && row == cursorRow_ + 1 && column == 1) {
    out_ += "\r\n";  // not on the last row, so nothing scrolls
  } else if (cursorRow_ > row && cursorColumn_ == column) {
    out_ += csi(cursorRow_ - row, 'A');
  } else {
    out_ += cursorTo(row, column);
  }
  cursorRow_ = row, cursorColumn_ = column;
}

void TerminalDisplay::shiftShownRows(int bottomRow) {
  auto bottom = shown_.begin() + bottomRow;
  std::rotate(shown_.begin(), shown_.begin() + 1, bottom);
  *(bottom - 1) = kBlankRow;
}

void TerminalDisplay::scrollUp() {
  draw();
  const int rows = size_.rows;
  // A newline at the terminal's last row scrolls the whole screen, and the
  // terminal keeps the top line in its scrollback. That is right unless the
  // last row shows a non-blank row 25, which must stay where it is.
  bool wholeScreen = rows < 2 || screenRowOn(rows) == kScrollRows || model_.rowBlank(kScreenRows);
  if (wholeScreen && rows > kScreenRows && blank(shown_.front())) {
    // A blank row above the screen is deleted rather than scrolled off, so it
    // does not reach the scrollback.
    out_ += cursorTo(1, 1) + "\x1b[M";
    shiftShownRows(rows);
    cursorRow_ = cursorColumn_ = 1;
  } else if (wholeScreen) {
    moveTo(rows, 1);
    out_ += '\n';
    shiftShownRows(rows);
  } else {
    int bottom = rows - 1;
    out_ += "\x1b[1;" + std::to_string(bottom) + 'r';
    out_ += cursorTo(bottom, 1);
    out_ += '\n';
    out_ += "\x1b[r";
    shiftShownRows(bottom);
    forgetCursor();  // setting the scroll region homes the cursor
  }
  model_.scrollUp();
}

void TerminalDisplay::clearAll() {
  draw();
  pushIntoScrollback();
  model_.clear();
}

void TerminalDisplay::pushIntoScrollback() {
  // Blank rows above the screen are dropped rather than pushed, so the
  // scrollback of a tall terminal holds no runs of empty lines between screens.
  int rowsAbove = size_.rows - kScreenRows;
  int blankAbove = 0;
  while (blankAbove < rowsAbove && blank(shown_[static_cast<std::size_t>(blankAbove)]))
    ++blankAbove;
  if (blankAbove > 0) {
    out_ += cursorTo(1, 1) + csi(blankAbove, 'M');
    shown_.erase(shown_.begin(), shown_.begin() + blankAbove);
    shown_.insert(shown_.end(), static_cast<std::size_t>(blankAbove), kBlankRow);
    cursorRow_ = cursorColumn_ = 1;
  }
  int used = lastUsedRow();
  if (used == 0) return;
  moveTo(size_.rows, 1);
  out_.append(static_cast<std::size_t>(used), '\n');
  std::fill(shown_.begin(), shown_.end(), kBlankRow);
}

int TerminalDisplay::lastUsedRow() const {
  for (int t = static_cast<int>(shown_.size()); t > 0; --t)
    if (!blank(numbered(shown_, t))) return t;
  return 0;
}

void TerminalDisplay::emitCursorShape() {
  if (shownShape_ == wantedShape_) return;
  switch (wantedShape_) {
    case CursorShape::hidden: out_ += "\x1b[?25l"; break;
    case CursorShape::thin: out_ += "\x1b[?25h\x1b[4 q"; break;
    case CursorShape::large: out_ += "\x1b[?25h\x1b[2 q"; break;
  }
  shownShape_ = wantedShape_;
}

std::string TerminalDisplay::restoreSequence() const {
  // CAN first: it ends an escape sequence that a write cut short left open.
  std::string sequence = "\x18\x1b[r\x1b[?25h\x1b[0 q";
  int used = lastUsedRow();
  if (used < size_.rows) {
    sequence += cursorTo(used + 1, 1);
  } else {
    sequence += cursorTo(size_.rows, 1);
    sequence += '\n';
  }
  return sequence;
}

void TerminalDisplay::flush() {
  if (redraw_ && redraw_()) {
    size_ = usable(querySize_());
    if (takenOver_) {
      // What the terminal shows now (after a change of its size, or what
      // the shell wrote while the program was stopped) is not known: start
      // from a blank screen and draw all of it again.
      out_ += "\x1b[H\x1b[J";
      shown_.assign(static_cast<std::size_t>(size_.rows), kBlankRow);
      cursorRow_ = cursorColumn_ = 1;
      shownShape_.reset();
    }
  }
  draw();
  moveTo(terminalRowOf(wantedRow_), std::min(wantedColumn_, size_.columns));
  emitCursorShape();
  if (out_.empty()) return;  // the terminal is as it was, and so is its restore
  if (!writeFully(fd_, out_) && outputError_ == 0) outputError_ = errno;
  out_.clear();
  publishRestore(fd_, restoreSequence());
}

}  // namespace korvid
