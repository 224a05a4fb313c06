// A small terminal for tests: it interprets what a terminal display sends
// (UTF-8 text, CR, LF, BEL, CAN and the few CSI sequences the display uses)
// into rows, a scrollback and a cursor, as a VT100-style terminal with
// automatic wrap does. Any other control byte or sequence fails the test, so
// a raw control character or an unexpected mode change cannot pass unseen.
#ifndef KORVID_TESTS_ANSI_TERMINAL_H_
#define KORVID_TESTS_ANSI_TERMINAL_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace korvid {

// feed hands each byte to escape, control or text by its value, and each path changes the same
// grid, cursor and pending wrap. Rows and columns count from 1 as in the escape sequences; cell
// and row subtract 1 to index the grid. No parsing state outlives a feed call, so a character or
// sequence split between two calls fails the test.
class AnsiTerminal {
 public:
  AnsiTerminal(int rows, int columns) { resize(rows, columns, U' '); }

  // The terminal changes size; its cells are left holding `fill`, so a
  // display that does not redraw everything shows it.
  void resize(int rows, int columns, char32_t fill = U'x') {
    rows_ = rows, columns_ = columns;
    grid_.assign(static_cast<std::size_t>(rows),
                 std::u32string(static_cast<std::size_t>(columns), fill));
    // The new size drops any scroll region and a pending wrap; the cursor is only pulled inside
    // the new bounds, and the scrollback is kept.
    top_ = 1, bottom_ = rows;
    row_ = std::min(row_, rows), column_ = std::min(column_, columns);
    pending_ = false;
  }

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = escape(bytes, i + 1);
      } else if (byte < 0x20 || byte == 0x7f) {
        control(byte);
        ++i;
      } else {
        i = text(bytes, i);
      }
    }
  }

  // Row 1..rows in UTF-8, without trailing blanks.
  std::string row(int r) const { return trimmed(grid_[static_cast<std::size_t>(r - 1)]); }
  std::vector<std::string> rows(int first, int last) const {
    std::vector<std::string> result;
    for (int r = first; r <= last; ++r) result.push_back(row(r));
    return result;
  }
  // Lines scrolled off the top of the whole screen, oldest first.
  const std::vector<std::string>& scrollback() const { return scrollback_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorStyle() const { return cursorStyle_; }
  bool wholeScreenScrolls() const { return top_ == 1 && bottom_ == rows_; }
  int bells() const { return bells_; }

 private:
  static std::string trimmed(const std::u32string& cells) {
    std::string out;
    for (char32_t c : cells) appendUtf8(out, c);
    // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }

  std::size_t text(std::string_view bytes, std::size_t i) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    // A continuation byte (0x80 to 0xBF) cannot start a character and gets length 0, which is
    // reported below and skipped as one byte.
    int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size()) {
      ADD_FAILURE() << "invalid UTF-8 at byte " << i;
      return i + 1;
    }
    // The mask keeps the payload bits of the lead byte. For E2 98 BA the length is 3 and the mask
    // 0x0F, leaving 2; the loop then makes 0x98 and finally 0x263A.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
    print(c);
    return i + static_cast<std::size_t>(length);
  }

  void print(char32_t c) {
    // The wrap is put off until another character arrives, so filling the last column of the
    // bottom row does not scroll by itself.
    if (pending_) {
      column_ = 1;
      lineFeed();
      pending_ = false;
    }
    cell(row_, column_) = c;
    if (column_ == columns_)
      pending_ = true;
    else
      ++column_;
  }

  char32_t& cell(int r, int c) {
    return grid_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  }
  std::u32string blankRow() const {
    return std::u32string(static_cast<std::size_t>(columns_), U' ');
  }

  void lineFeed() {
    if (row_ == bottom_) {
      // The top line must be saved before the erase below removes it. With a smaller scroll region
      // the line is lost, as it has not left the whole screen.
      if (wholeScreenScrolls()) scrollback_.push_back(row(1));
      grid_.erase(grid_.begin() + (top_ - 1));
      // The erase moved the rows below it up by one, so inserting at the region's bottom puts the
      // rows under the region back in place.
      grid_.insert(grid_.begin() + (bottom_ - 1), blankRow());
    } else if (row_ < rows_) {
      ++row_;
    }
  }

  void control(unsigned char byte) {
    switch (byte) {
      case '\r': column_ = 1, pending_ = false; break;
      case '\n':
        // A line feed keeps the column, and after a full line it moves down once only, because the
        // pending wrap is dropped.
        lineFeed();
        pending_ = false;
        break;
      case '\a': ++bells_; break;
      case 0x18:  // CAN outside a sequence does nothing
        break;
      default:
        ADD_FAILURE() << "raw control byte " << static_cast<int>(byte) << " reached the terminal";
    }
  }

  // `i` is the index just after ESC; the result is the index where feed goes on reading.
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size() || bytes[i] != '[') {
      ADD_FAILURE() << "escape sequence other than CSI";
      return i;
    }
    ++i;
    bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) ++i;
    // Starts with one zero, so a sequence without numbers still has a params[0]; "1;24" becomes
    // {1, 24}.
    std::vector<int> params{0};
    std::string intermediates;
    for (; i < bytes.size(); ++i) {
      char ch = bytes[i];
      if (ch == 0x18) return i + 1;  // CAN cancels the sequence
      if (ch >= '0' && ch <= '9') {
        params.back() = params.back() * 10 + (ch - '0');
      } else if (ch == ';') {
        params.push_back(0);
      } else if (ch >= 0x20 && ch <= 0x2f) {
        intermediates += ch;
      } else if (ch >= 0x40 && ch <= 0x7e) {
        dispatch(privateMode, params, intermediates, ch);
        return i + 1;
      } else {
        ADD_FAILURE() << "malformed CSI sequence";
        // The offending byte is not consumed, so feed reads it again as ordinary input.
        return i;
      }
    }
    ADD_FAILURE() << "CSI sequence cut short";
    return i;
  }

  void dispatch(bool privateMode, const std::vector<int>& params, const std::string& intermediates,
                char final) {
    // A parameter that is missing or 0 takes the fallback, so a bare CSI H goes to row 1, column
    // 1.
    auto param = [&](std::size_t k, int fallback) {
      return k < params.size() && params[k] != 0 ? params[k] : fallback;
    };
    // The number stays out of the name: ESC [ ? 25 l gives "?l", and ESC [ 4 space q gives " q".
    std::string name = std::string(privateMode ? "?" : "") + intermediates + final;
    if (name == "H") {
      row_ = std::clamp(param(0, 1), 1, rows_), column_ = std::clamp(param(1, 1), 1, columns_);
    } else if (name == "A") {
      // Moving up stops at the region's top margin when the cursor starts at or below it,
      // otherwise at row 1.
      row_ = std::max(row_ - param(0, 1), row_ >= top_ ? top_ : 1);
    } else if (name == "C") {
      column_ = std::min(column_ + param(0, 1), columns_);
    } else if (name == "D") {
      column_ = std::max(column_ - param(0, 1), 1);
    } else if (name == "K" && params[0] == 0) {
      for (int c = column_; c <= columns_; ++c) cell(row_, c) = U' ';
    } else if (name == "J" && params[0] == 0) {
      for (int c = column_; c <= columns_; ++c) cell(row_, c) = U' ';
      for (int r = row_ + 1; r <= rows_; ++r) grid_[static_cast<std::size_t>(r - 1)] = blankRow();
    } else if (name == "M" && row_ >= top_ && row_ <= bottom_) {
      // The count is limited to the rows from the cursor to the region's bottom. Deleted rows
      // never enter the scrollback, unlike rows moved off by a line feed.
      for (int k = std::min(param(0, 1), bottom_ - row_ + 1); k > 0; --k) {
        grid_.erase(grid_.begin() + (row_ - 1));
        grid_.insert(grid_.begin() + (bottom_ - 1), blankRow());
      }
      column_ = 1;
    } else if (name == "r") {
      // Without parameters the region becomes the whole screen again. Either form homes the
      // cursor, so a sender must position it afterwards.
      top_ = param(0, 1), bottom_ = param(1, rows_);
      row_ = 1, column_ = 1;
    } else if ((name == "?h" || name == "?l") && params == std::vector<int>{25}) {
      cursorVisible_ = final == 'h';
    } else if (name == " q") {
      cursorStyle_ = params[0];
    } else {
      ADD_FAILURE() << "unexpected sequence CSI " << name;
      return;
    }
    // Each accepted sequence cancels a pending wrap, even one that does not move the cursor.
    pending_ = false;
  }

  int rows_ = 0, columns_ = 0;
  std::vector<std::u32string> grid_;
  std::vector<std::string> scrollback_;
  int row_ = 1, column_ = 1;
  // True only while column_ equals columns_ and that last cell has just been written.
  bool pending_ = false;
  int top_ = 1, bottom_ = 1;
  bool cursorVisible_ = true;
  int cursorStyle_ = 0;
  int bells_ = 0;
};

}  // namespace korvid

#endif  // KORVID_TESTS_ANSI_TERMINAL_H_
