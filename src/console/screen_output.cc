/*
 * Turns print items into single characters at a cursor and passes each to the display's faces and,
 * while the echo is on, to the echo sink. Print items go through putCharacter, which echoes; raw
 * output goes straight to showCharacter and so stays off the printer. A full row is kept as column
 * 81 until something more is printed, so text that exactly fills a row causes no extra scroll by
 * itself. Printing also flushes now and then, and a flush acts on the keyboard, so BreakRequest or
 * OutputLost can leave a print call halfway through its text.
 */
#include "console/screen_output.h"

#include <algorithm>
#include <cstdlib>

#include "console/fatal_error.h"
#include "platform/number_field.h"

namespace korvid {
namespace {

constexpr int kPrintWidth = 80;
constexpr int kZoneWidth = 14;
// Output is made visible (and the keyboard looked at) at least this often
// while a long stretch is printed without a wait.
constexpr std::size_t kFlushInterval = 4096;

[[noreturn]] void illegalFunctionCall() { throw RunTimeError(ErrorCode::illegalFunctionCall); }

// A text field is two backslashes with nothing but blanks between them, and both count: with three
// blanks between, the width is 5. The width is set only when the result is true, and pos must lie
// inside the pattern.
bool startsTextField(std::string_view pattern, std::size_t pos, std::size_t* width) {
  if (pattern[pos] != '\\') return false;
  std::size_t end = pos + 1;
  while (end < pattern.size() && pattern[end] == ' ') ++end;
  if (end >= pattern.size() || pattern[end] != '\\') return false;
  *width = end - pos + 1;
  return true;
}

struct NumberField {
  int integerPlaces = 0;
  int decimals = 0;
  bool point = false;
  std::size_t length = 0;
};

// For "##.##" this gives 2 integer places, 2 decimals and length 5. A period belongs to the field
// only after a "#"; "##." sets point with 0 decimals. The places are counted up from what the
// field holds, so pass a fresh one.
bool startsNumberField(std::string_view pattern, std::size_t pos, NumberField* field) {
  if (pattern[pos] != '#') return false;
  std::size_t p = pos;
  while (p < pattern.size() && pattern[p] == '#') ++p, ++field->integerPlaces;
  if (p < pattern.size() && pattern[p] == '.') {
    field->point = true;
    ++p;
    while (p < pattern.size() && pattern[p] == '#') ++p, ++field->decimals;
  }
  field->length = p - pos;
  return true;
}

bool patternHasField(std::string_view pattern) {
  for (std::size_t pos = 0; pos < pattern.size(); ++pos) {
    // An underscore makes the next character a literal, so "_#" alone is no field. printLiterals
    // has to skip in the same way.
    if (pattern[pos] == '_') {
      ++pos;
      continue;
    }
    std::size_t width;
    NumberField number;
    if (startsTextField(pattern, pos, &width) || startsNumberField(pattern, pos, &number))
      return true;
  }
  return false;
}

}  // namespace

std::string charText(int code) {
  if (code < 0 || code > 255) illegalFunctionCall();
  return std::string(1, static_cast<char>(code));
}

std::string repeatText(int count, int code) {
  if (count < 0 || code < 0 || code > 255) illegalFunctionCall();
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

std::string spaceText(int count) { return repeatText(count, ' '); }

Console::Console(Display& display, KeySource& keys)
    : display_(display),
      screen_(display.cellScreen()),
      transcript_(display.transcriptFlow()),
      keys_(keys) {}

void Console::showCharacter(uint8_t code) {
  // A full row wraps here on the screen only: the printer has already
  // started its new line by itself after 80 characters.
  if (column_ > kPrintWidth) {
    if (transcript_) transcript_->lineBreak();
    advanceRow();
  }
  if (screen_) screen_->putCell(row_, column_, code);
  if (transcript_) transcript_->character(code);
  ++column_;
}

void Console::putCharacter(uint8_t code) {
  showCharacter(code);
  if (printerEcho_ && echo_ != nullptr) echo_->character(code);
  if (++writtenSinceFlush_ >= kFlushInterval) flush();
}

void Console::lineBreak() {
  if (transcript_) transcript_->lineBreak();
  if (printerEcho_ && echo_ != nullptr) echo_->lineBreak();
  advanceRow();
}

void Console::advanceRow() {
  column_ = 1;
  // A cursor placed below the scrolling rows also scrolls the screen and comes back to the last
  // scrolling row.
  if (row_ >= kScrollRows) {
    if (screen_) screen_->scrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
}

// In column 70 there are 11 columns left: 11 characters stay on the row, 12 begin a new one. An
// item longer than a whole row is moved to column 1 at most, and showCharacter wraps the rest.
void Console::fitItem(std::size_t length) {
  int c = column_ - 1;
  if (length > static_cast<std::size_t>(kPrintWidth - c) && column_ != 1) lineBreak();
}

void Console::applySeparator(Separator separator) {
  switch (separator) {
    case Separator::keepPosition: break;
    case Separator::endOfLine: lineBreak(); break;
    case Separator::nextZone: {
      int c = column_ - 1;
      // From column 20, c is 19 and n is 9, which leads to column 29. At the start of a zone n is
      // a full 14. The last zone that fits whole starts in column 57; from there on the separator
      // breaks the line.
      int n = kZoneWidth - c % kZoneWidth;
      if (c + n + kZoneWidth > kPrintWidth) {
        lineBreak();
      } else {
        for (int i = 0; i < n; ++i) putCharacter(' ');
      }
      break;
    }
  }
}

void Console::printText(std::string_view text, Separator separator) {
  fitItem(text.size());
  for (char c : text) putCharacter(static_cast<uint8_t>(c));
  applySeparator(separator);
}

void Console::printInteger(int16_t value, Separator separator) {
  std::string text = value < 0 ? "-" : " ";
  // The magnitude is taken as int, since that of -32768 does not fit in int16_t.
  text += std::to_string(std::abs(static_cast<int>(value)));
  text += ' ';
  printText(text, separator);
}

void Console::endLine() { lineBreak(); }

void Console::tabTo(int column) {
  // The target is 0-based and wraps at the print width: column 85 becomes 5, and 0 or less becomes
  // 1. A target left of the cursor is reached on the next line.
  int target = std::max(column - 1, 0) % kPrintWidth;
  int c = column_ - 1;
  if (target < c) {
    lineBreak();
    c = 0;
  }
  for (int i = c; i < target; ++i) putCharacter(' ');
}

void Console::printSpaces(int count) {
  // The count wraps at the print width too: 85 gives 5 blanks, 80 gives none.
  int n = std::max(count, 0) % kPrintWidth;
  for (int i = 0; i < n; ++i) putCharacter(' ');
}

void Console::printUsing(std::string_view pattern, std::initializer_list<UsingItem> items) {
  // Without a field, the wrapping search in printLiterals would go round the pattern for ever.
  if (!patternHasField(pattern)) illegalFunctionCall();
  std::size_t pos = 0;
  // Prints literals from pos; stops at a field (returns true) or, when
  // !wrap, at the end of the pattern (returns false).
  auto printLiterals = [&](bool wrap) {
    for (;;) {
      if (pos >= pattern.size()) {
        if (!wrap) return false;
        pos = 0;
      }
      std::size_t width;
      NumberField number;
      if (startsTextField(pattern, pos, &width) || startsNumberField(pattern, pos, &number))
        return true;
      if (pattern[pos] == '_' && pos + 1 < pattern.size()) ++pos;
      putCharacter(static_cast<uint8_t>(pattern[pos++]));
    }
  };
  for (const UsingItem& item : items) {
    // With more items than fields the pattern starts again, literals included. After the last
    // item, the literals up to the next field or the pattern's end are still printed.
    printLiterals(true);
    std::size_t width;
    NumberField number;
    std::string text;
    if (startsTextField(pattern, pos, &width)) {
      const auto* value = std::get_if<std::string_view>(&item);
      if (value == nullptr) throw RunTimeError(ErrorCode::typeMismatch);
      // A longer text is cut to the field, a shorter one is filled with blanks on the right.
      text = std::string(value->substr(0, width));
      text.resize(width, ' ');
      pos += width;
    } else {
      // printLiterals stopped at a field that is not a text field, so this call must succeed; it
      // is made to fill in number.
      startsNumberField(pattern, pos, &number);
      const auto* value = std::get_if<float>(&item);
      if (value == nullptr) throw RunTimeError(ErrorCode::typeMismatch);
      text = formatNumberField(*value, number.integerPlaces, number.point ? number.decimals : 0);
      pos += number.length;
    }
    for (char c : text) putCharacter(static_cast<uint8_t>(c));
  }
  printLiterals(false);
  lineBreak();
}

void Console::beep() {
  if (screen_) screen_->bell();
}

void Console::clearScreen() {
  if (screen_) screen_->clearAll();
  if (transcript_) transcript_->jump();
  row_ = 1;
  column_ = 1;
}

void Console::locateCursor(std::optional<int> row, std::optional<int> column,
                           std::optional<int> cursorShown) {
  // The checks all come before the first change, so a refused call leaves the cursor as it was.
  // The bottom row is open only while the soft-key line is off.
  if (row && !(*row >= 1 && (*row <= kScrollRows || (*row == kScreenRows && !softKeyLine_))))
    illegalFunctionCall();
  if (column && !(*column >= 1 && *column <= kPrintWidth)) illegalFunctionCall();
  if (cursorShown && *cursorShown != 0 && *cursorShown != 1) illegalFunctionCall();
  int newRow = row.value_or(row_);
  int newColumn = column.value_or(column_);
  if ((newRow != row_ || newColumn != column_) && transcript_) transcript_->jump();
  row_ = newRow;
  column_ = newColumn;
  // The new shape shows at the next flush, which hands it to the screen.
  if (cursorShown) cursorShape_ = *cursorShown ? CursorShape::thin : CursorShape::hidden;
}

void Console::writeRaw(std::string_view text) {
  for (char ch : text) {
    auto code = static_cast<uint8_t>(ch);
    if (code == '\r') {
      column_ = 1;
    } else if (code == '\n') {
      if (transcript_) transcript_->lineBreak();
      // A raw LF keeps its column, while advanceRow goes to column 1; hence the save and restore.
      int column = column_;
      advanceRow();
      column_ = column;
    } else {
      showCharacter(code);
    }
  }
}

void Console::drawCell(int row, int column, uint8_t code) {
  if (screen_) screen_->putCell(row, column, code);
}

void Console::scrollWindow() {
  if (screen_) screen_->scrollUp();
}

void Console::moveCursor(int row, int column) {
  row_ = row;
  column_ = column;
}

void Console::setCursorShape(CursorShape shape) { cursorShape_ = shape; }

void Console::finishTypedLine(std::string_view text, int row, int column) {
  row_ = row;
  column_ = column;
  if (transcript_) transcript_->typedLine(text);
  if (printerEcho_ && echo_ != nullptr) echo_->typedLine(text);
}

void Console::flush() {
  writtenSinceFlush_ = 0;
  // Column 81 has no cell, so the visible cursor rests on column 80 while column_ keeps the
  // pending wrap.
  if (screen_) screen_->placeCursor(row_, std::min(column_, kPrintWidth), cursorShape_);
  showOutput();
  // The keyboard comes last because a pause can hold the program here and a break throws; what was
  // printed is on display by then.
  pumpInput(false);
}

void Console::showOutput() {
  display_.flush();
  if (display_.outputError() != 0) throw OutputLost();
}

}  // namespace korvid
