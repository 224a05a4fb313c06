// The screen the console layer writes to. The console keeps the cursor and
// decides every cell; a display only shows what it is told, in the face it
// has: a cell screen of 25 rows by 80 columns, or a transcript of the
// printed flow, or (the display of tests) both.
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
// lines finished in line entry. A transcript and the printer echo both
// consume it.
class PrintFlow {
 public:
  virtual ~PrintFlow() = default;
  virtual void character(uint8_t code) = 0;
  virtual void lineBreak() = 0;
  // A line typed in line entry, sent once when Enter finishes it.
  virtual void typedLine(std::string_view text) = 0;
};

// The printed flow as a transcript shows it, with the places where the
// printing went on elsewhere than where it stopped (the printer's paper does
// not follow the cursor, so the echo is not told of them).
class TranscriptFlow : public PrintFlow {
 public:
  // The cursor jumped (the screen was cleared or the cursor moved elsewhere).
  virtual void jump() = 0;
};

// The cells of the screen and its cursor.
class CellScreen {
 public:
  virtual ~CellScreen() = default;
  // Cell (row 1..25, column 1..80) now holds the code page 437 character.
  virtual void putCell(int row, int column, uint8_t code) = 0;
  // Rows 1..24 move up by one, row 24 becomes blank, row 25 stays.
  virtual void scrollUp() = 0;
  // All 25 rows blank.
  virtual void clearAll() = 0;
  // The text cursor stands at (row, column 1..80) with this shape.
  virtual void placeCursor(int row, int column, CursorShape shape) = 0;
  virtual void bell() = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  // The faces of the display; nullptr for a face it does not have. Each
  // stays the same for the display's life.
  virtual CellScreen* cellScreen() { return nullptr; }
  virtual TranscriptFlow* transcriptFlow() { return nullptr; }
  // Make everything shown so far visible; called before every wait for a key.
  virtual void flush() = 0;
  // The error (an errno value) that kept output from being written, or 0;
  // a display that writes nowhere never has one.
  virtual int outputError() const { return 0; }
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_DISPLAY_H_
