// The screen the console layer writes to. The console keeps the cursor and
// decides every cell; a display only shows what it is told, either as a
// screen of 25 rows by 80 columns (cell operations) or as a transcript of the
// printed flow (PrintFlow operations).
#ifndef KORVID_PLATFORM_DISPLAY_H_
#define KORVID_PLATFORM_DISPLAY_H_

#include <cstdint>
#include <string_view>

namespace korvid {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScrollRows = 24;  // rows 1..24 scroll; row 25 never does

enum class CursorShape { hidden, thin, large };

// What was printed, in order: characters (code page 437), line breaks, and
// lines finished in line entry. A stream transcript and the printer echo
// both consume it.
class PrintFlow {
 public:
  virtual ~PrintFlow() = default;
  virtual void character(uint8_t code) = 0;
  virtual void lineBreak() = 0;
  // A line typed in line entry, sent once when Enter finishes it.
  virtual void typedLine(std::string_view text) = 0;
};

// Every operation is one that each display must answer, if only by ignoring
// it: a screen display ignores the printed flow, a transcript display the
// cells.
class Display : public PrintFlow {
 public:
  // Cell (row 1..25, column 1..80) now holds the code page 437 character.
  virtual void putCell(int row, int column, uint8_t code) = 0;
  // Rows 1..24 move up by one, row 24 becomes blank, row 25 stays.
  virtual void scrollUp() = 0;
  // All 25 rows blank.
  virtual void clearAll() = 0;
  // The text cursor stands at (row, column 1..80) with this shape.
  virtual void placeCursor(int row, int column, CursorShape shape) = 0;
  virtual void bell() = 0;
  // The cursor jumped (the screen was cleared or the cursor moved elsewhere).
  virtual void jump() = 0;
  // Make everything shown so far visible; called before every wait for a key.
  virtual void flush() = 0;
  // The error (an errno value) that kept output from being written, or 0;
  // a display that writes nowhere never has one.
  virtual int outputError() const { return 0; }
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_DISPLAY_H_
