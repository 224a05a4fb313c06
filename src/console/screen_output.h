// The console: the 80-column text screen with its cursor and print items,
// the printer echo flag, and the keyboard's type-ahead queue with the keys
// the console acts on by itself. Every line the program shows is made of the
// print items below; every key it reads comes through readKey or pollKey.
//
// Texts are code page 437 bytes. Columns and rows are 1-based; the cursor
// column 81 means the row is full and its line break is pending.
#ifndef KORVID_CONSOLE_SCREEN_OUTPUT_H_
#define KORVID_CONSOLE_SCREEN_OUTPUT_H_

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/display.h"
#include "platform/key_source.h"

namespace korvid {

enum class Separator { keepPosition, nextZone, endOfLine };

// An item of printUsing: a text or a single-precision number.
using UsingItem = std::variant<std::string_view, float>;

// Text builders. Each throws "Illegal function call" for a code outside
// 0..255 or a negative count.
std::string charText(int code);
std::string repeatText(int count, int code);
std::string spaceText(int count);

class Console {
 public:
  Console(Display& display, KeySource& keys);

  // --- Print items --------------------------------------------------------
  // The text under the fit rule, then the separator.
  void printText(std::string_view text, Separator separator = Separator::keepPosition);
  // " 463 ", "-5 ": sign place, digits, one blank; under the fit rule.
  void printInteger(int16_t value, Separator separator = Separator::keepPosition);
  void endLine();
  void tabTo(int column);
  void printSpaces(int count);
  // Formats the items through the pattern and ends the line.
  void printUsing(std::string_view pattern, std::initializer_list<UsingItem> items);
  void beep();
  void clearScreen();
  // A missing argument keeps the current value; cursorShown is 0 or 1.
  void locateCursor(std::optional<int> row, std::optional<int> column,
                    std::optional<int> cursorShown = std::nullopt);
  // The console set-up of the title: text mode, print width 80, soft-key
  // label row on or off.
  void setSoftKeyLine(bool on) { softKeyLine_ = on; }

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

  // --- Printer echo -------------------------------------------------------
  void togglePrinterEcho() { printerEcho_ = !printerEcho_; }
  // Where the echo goes while printerEcho is on (the printer; nullptr: nowhere).
  void setEchoSink(PrintFlow* sink) { echo_ = sink; }

  // --- Raw output ---------------------------------------------------------
  // Teletype output past the print layer (no fit rule, no echo): CR to
  // column 1, LF to the next row, other codes written at the cursor.
  void writeRaw(std::string_view text);

  // --- Line entry ---------------------------------------------------------
  // The line editor draws its text itself; these change the screen only
  // (nothing reaches the transcript or the echo until finishTypedLine).
  void drawCell(int row, int column, uint8_t code);
  void scrollWindow();  // rows 1..24 up by one
  // Cursor position for the editor; column 81 is the pending state.
  void moveCursor(int row, int column);
  void setCursorShape(CursorShape shape);
  // Line entry is over: `text` is the finished line and the cursor stands at
  // (row, column) behind it. The line goes to the transcript and the echo.
  void finishTypedLine(std::string_view text, int row, int column);

  // --- Keyboard -----------------------------------------------------------
  // Blocks until a key press is available and takes it. Ctrl+P (the
  // terminal's Ctrl+PrtSc) toggles the echo and is delivered as scan code
  // 114; Ctrl+C (Ctrl+Break) throws BreakRequest; Ctrl+S (Ctrl+NumLock)
  // pauses until another key, which is swallowed.
  KeyPress readKey();
  // The next key press if one is available now.
  std::optional<KeyPress> pollKey();
  // Blocks until a key press is available, without taking it.
  void waitForInput();
  void discardTypeAhead() { typeAhead_.clear(); }
  // Acts on the keys that have arrived, without showing anything or waiting
  // for a key: Ctrl+Break throws BreakRequest, Ctrl+NumLock pauses here
  // until another key. For long work that neither prints nor reads keys.
  void checkKeyboard() { pumpInput(false); }
  // Shows everything written so far and acts on keys that have arrived.
  // Called before every wait, and now and then while printing. Throws
  // OutputLost when the display cannot write.
  void flush();

 private:
  // The display's flush; OutputLost when it failed.
  void showOutput();
  void showCharacter(uint8_t code);  // lazy wrap, cell, transcript
  void putCharacter(uint8_t code);   // and the echo
  void lineBreak();                  // a line break of the print layer
  void advanceRow();                 // column 1 of the next row, scrolling at row 24
  void fitItem(std::size_t length);
  void applySeparator(Separator separator);
  // Moves what the key source has into the type-ahead queue, acting on the
  // console's own keys; with wait, until the queue holds a key.
  void pumpInput(bool wait);
  void acceptKey(KeyPress key);

  Display& display_;
  // The display's faces, each nullptr when it has not that face.
  CellScreen* screen_;
  TranscriptFlow* transcript_;
  KeySource& keys_;
  PrintFlow* echo_ = nullptr;
  int row_ = 1;
  int column_ = 1;
  CursorShape cursorShape_ = CursorShape::thin;
  bool softKeyLine_ = true;
  bool printerEcho_ = false;
  bool breakPending_ = false;
  bool pausePending_ = false;
  std::deque<KeyPress> typeAhead_;
  std::size_t writtenSinceFlush_ = 0;
};

}  // namespace korvid

#endif  // KORVID_CONSOLE_SCREEN_OUTPUT_H_
