#include "dialogue/keyboard.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/screen_output.h"
#include "platform/numbering.h"

namespace korvid {
namespace {

constexpr std::size_t kMaxLineLength = 255;
constexpr int kTabWidth = 8;

// ---------------------------------------------------------------------------
// Line entry

enum class EditAction {
  typeCharacter,
  enter,
  backspace,
  deleteCharacter,
  left,
  right,
  wordLeft,
  wordRight,
  home,
  end,
  toggleInsert,
  eraseLine,
  eraseToEnd,
  tab,
  ignore,
  refuse,
};

EditAction actionOf(KeyPress key) {
  if (key.hasCharacter()) {
    switch (key.code) {
      case 2: return EditAction::wordLeft;    // Ctrl+B
      case 5: return EditAction::eraseToEnd;  // Ctrl+E
      case 6: return EditAction::wordRight;   // Ctrl+F
      case 7: return EditAction::refuse;      // Ctrl+G
      case 8: return EditAction::backspace;   // Backspace, Ctrl+H
      case 9: return EditAction::tab;         // Tab, Ctrl+I
      case 10: return EditAction::ignore;     // Ctrl+J, line feed
      case 11: return EditAction::home;       // Ctrl+K
      case 12: return EditAction::refuse;     // Ctrl+L
      case 13: return EditAction::enter;      // Enter, Ctrl+M
      case 14: return EditAction::end;        // Ctrl+N
      case 18:
        return EditAction::toggleInsert;  // Ctrl+R
      // Ctrl+T switches the function-key label row; this console shows none.
      case 20: return EditAction::ignore;
      case 21: return EditAction::eraseLine;  // Ctrl+U
      case 27: return EditAction::eraseLine;  // Esc
      default: return EditAction::typeCharacter;
    }
  }
  switch (key.scanCode) {
    case scan::left: return EditAction::left;
    case scan::right: return EditAction::right;
    case scan::ctrlLeft: return EditAction::wordLeft;
    case scan::ctrlRight: return EditAction::wordRight;
    case scan::home: return EditAction::home;
    case scan::end: return EditAction::end;
    case scan::insert: return EditAction::toggleInsert;
    case scan::del: return EditAction::deleteCharacter;
    case scan::ctrlEnd: return EditAction::eraseToEnd;
    case scan::f11:
    case scan::f12: return EditAction::ignore;
    default:
      if (key.scanCode >= scan::f1 && key.scanCode <= scan::f10) return EditAction::ignore;
      return EditAction::refuse;
  }
}

bool switchesInsertOff(EditAction action) {
  switch (action) {
    case EditAction::left:
    case EditAction::right:
    case EditAction::wordLeft:
    case EditAction::wordRight:
    case EditAction::home:
    case EditAction::end:
    case EditAction::enter:
    case EditAction::eraseLine:
    case EditAction::eraseToEnd: return true;
    default: return false;
  }
}

bool isWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The line being typed, drawn from the cursor position where entry began.
// Position i of the text sits `startOffset_ + i` cells after column 1 of
// `startRow_`, so text past column 80 continues on the next row; when it
// needs a row below the scroll window, the window scrolls and the start row
// moves up with it.
class LineEditor {
 public:
  explicit LineEditor(Console& console)
      : console_(console),
        startRow_(console.cursorRow()),
        startOffset_(indexOf(console.cursorColumn())),
        // Row 25 lies below the scroll window: a line begun there cannot
        // continue on another row.
        capacity_(startRow_ > kScrollRows ? static_cast<std::size_t>(kScreenColumns) -
                                                std::min(startOffset_, std::size_t{kScreenColumns})
                                          : kMaxLineLength) {}

  std::string run() {
    for (;;) {
      showCursor();
      KeyPress key;
      try {
        key = console_.readKey();
      } catch (...) {
        // A break or the end of the input: whatever reports it writes
        // behind the typed text.
        leaveCursorBehindText();
        throw;
      }
      EditAction action = actionOf(key);
      if (switchesInsertOff(action)) insert_ = false;
      if (action == EditAction::enter) break;
      apply(action, key.code);
    }
    auto [row, column] = cursorCell(text_.size());
    console_.setCursorShape(CursorShape::hidden);
    console_.finishTypedLine(text_, row, column);
    return text_;
  }

 private:
  void apply(EditAction action, uint8_t code) {
    std::size_t changedFrom = text_.size();
    switch (action) {
      case EditAction::typeCharacter:
        changedFrom = position_;
        typeCharacter(code);
        break;
      case EditAction::backspace:
        if (position_ > 0) {
          --position_;
          text_.erase(position_, 1);
        } else if (!text_.empty()) {
          text_.erase(0, 1);
        }
        changedFrom = position_;
        break;
      case EditAction::deleteCharacter:
        if (position_ < text_.size()) text_.erase(position_, 1);
        changedFrom = position_;
        break;
      case EditAction::left:
        if (position_ > 0) --position_;
        break;
      case EditAction::right:
        if (position_ < text_.size()) {
          ++position_;
        } else {
          changedFrom = position_;
          typeCharacter(' ');
        }
        break;
      case EditAction::wordLeft:
        while (position_ > 0 && !isWordCharacter(text_[position_ - 1])) --position_;
        while (position_ > 0 && isWordCharacter(text_[position_ - 1])) --position_;
        break;
      case EditAction::wordRight:
        while (position_ < text_.size() && isWordCharacter(text_[position_])) ++position_;
        while (position_ < text_.size() && !isWordCharacter(text_[position_])) ++position_;
        break;
      case EditAction::home: position_ = 0; break;
      case EditAction::end: position_ = text_.size(); break;
      case EditAction::toggleInsert: insert_ = !insert_; break;
      case EditAction::eraseLine:
        text_.clear();
        position_ = 0;
        changedFrom = 0;
        break;
      case EditAction::eraseToEnd:
        text_.resize(position_);
        changedFrom = position_;
        break;
      case EditAction::tab: {
        changedFrom = position_;
        std::size_t blanks = kTabWidth - position_ % kTabWidth;
        for (std::size_t i = 0; i < blanks && typeCharacter(' '); ++i) {
        }
        break;
      }
      case EditAction::refuse: console_.beep(); break;
      case EditAction::enter:
      case EditAction::ignore: break;
    }
    redrawFrom(changedFrom);
  }

  // Overwrites or inserts at the cursor; false (and the bell) when the line
  // would grow past its limit.
  bool typeCharacter(uint8_t code) {
    char c = static_cast<char>(code);
    if (!insert_ && position_ < text_.size()) {
      text_[position_] = c;
    } else if (text_.size() >= capacity_) {
      console_.beep();
      return false;
    } else {
      text_.insert(position_, 1, c);
    }
    ++position_;
    return true;
  }

  std::pair<int, int> cellAt(std::size_t offset) const {
    return {startRow_ + static_cast<int>(offset / kScreenColumns),
            static_cast<int>(offset % kScreenColumns) + 1};
  }

  // Where the cursor stands before text position `position`. Behind a text
  // that fills its row to column 80 it waits in the pending column 81, as the
  // print layer's cursor does, so no row is taken before a character needs it.
  std::pair<int, int> cursorCell(std::size_t position) const {
    std::size_t offset = startOffset_ + position;
    if (position == text_.size() && offset > 0 && offset % kScreenColumns == 0) {
      return {cellAt(offset - 1).first, kScreenColumns + 1};
    }
    return cellAt(offset);
  }

  void redrawFrom(std::size_t from) {
    if (!text_.empty()) {
      while (startRow_ <= kScrollRows &&
             cellAt(startOffset_ + text_.size() - 1).first > kScrollRows) {
        console_.scrollWindow();
        --startRow_;
      }
    }
    for (std::size_t i = from; i < std::max(text_.size(), drawnLength_); ++i) {
      auto [row, column] = cellAt(startOffset_ + i);
      console_.drawCell(row, column, i < text_.size() ? static_cast<uint8_t>(text_[i]) : ' ');
    }
    drawnLength_ = text_.size();
  }

  void showCursor() {
    auto [row, column] = cursorCell(position_);
    console_.moveCursor(row, column);
    console_.setCursorShape(insert_ ? CursorShape::large : CursorShape::thin);
  }

  // The text typed so far stays as it is shown, also in a transcript.
  void leaveCursorBehindText() {
    auto [row, column] = cursorCell(text_.size());
    console_.setCursorShape(CursorShape::hidden);
    console_.finishTypedLine(text_, row, column);
  }

  Console& console_;
  int startRow_;
  std::size_t startOffset_;
  std::size_t capacity_;
  std::string text_;
  std::size_t position_ = 0;
  std::size_t drawnLength_ = 0;
  bool insert_ = false;
};

std::string enterLine(Console& console) { return LineEditor(console).run(); }

// ---------------------------------------------------------------------------
// Conversion of a typed line

std::size_t skipBlanks(std::string_view line, std::size_t position) {
  while (position < line.size() && line[position] == ' ') ++position;
  return position;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int base) {
  int value = 99;
  if (isDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

std::optional<std::string> convertText(std::string_view line) {
  std::size_t position = skipBlanks(line, 0);
  std::string value;
  if (position < line.size() && line[position] == '"') {
    std::size_t close = line.find('"', position + 1);
    if (close == std::string_view::npos) return std::string(line.substr(position + 1));
    value = line.substr(position + 1, close - position - 1);
    position = close + 1;
  } else {
    std::size_t end = std::min(line.find(',', position), line.size());
    value = line.substr(position, end - position);
    value.erase(value.find_last_not_of(' ') + 1);
    position = end;
  }
  if (skipBlanks(line, position) != line.size()) return std::nullopt;
  return value;
}

LineConversion refusal(std::optional<ErrorCode> message = std::nullopt) {
  return {std::nullopt, message};
}

// A number as scanned: the text that strtof (and, for a whole number,
// strtoll in `base`) reads exactly, and whether it was written as a whole
// number (no point, no exponent).
struct ScannedNumber {
  std::string text;
  bool whole = true;
  int base = 10;
};

// &H, &O or & and the digits; `position` is left behind the last digit.
ScannedNumber scanPrefixedNumber(std::string_view line, std::size_t& position) {
  ++position;  // the &
  int base = 8;
  int bitsPerDigit = 3;
  if (position < line.size() && (line[position] == 'H' || line[position] == 'h')) {
    base = 16, bitsPerDigit = 4, ++position;
  } else if (position < line.size() && (line[position] == 'O' || line[position] == 'o')) {
    ++position;
  }
  std::string bits;
  for (; position < line.size() && digitValue(line[position], base) >= 0; ++position) {
    int digit = digitValue(line[position], base);
    for (int bit = bitsPerDigit - 1; bit >= 0; --bit) bits += (digit >> bit & 1) ? '1' : '0';
  }
  bits.erase(0, std::min(bits.find('1'), bits.size()));
  // A whole number of more than 128 bits is beyond single precision at once;
  // strtof rounds the rest from its exact hexadecimal form.
  if (bits.size() > 128) return {"0x1p200", true, 16};
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex = "0x0";
  for (std::size_t i = 0; i < bits.size(); i += 4)
    hex += "0123456789abcdef"[std::stoi(bits.substr(i, 4), nullptr, 2)];
  return {hex, true, 16};
}

// A decimal number whose characters may stand apart with blanks between
// them; `position` is left behind its last character. Nothing when there is
// no digit before the exponent.
std::optional<ScannedNumber> scanDecimalNumber(std::string_view line, std::size_t& position) {
  std::size_t next = skipBlanks(line, position);
  auto at = [&](std::string_view set) {
    return next < line.size() && set.find(line[next]) != std::string_view::npos;
  };
  auto takeInto = [&](std::string& text) {
    text += line[next];
    position = next + 1;
    next = skipBlanks(line, position);
  };
  ScannedNumber number;
  if (at("+-")) takeInto(number.text);
  bool digits = false;
  bool point = false;
  while (at("0123456789") || (!point && at("."))) {
    if (line[next] == '.') {
      point = true;
      number.whole = false;
    } else {
      digits = true;
    }
    takeInto(number.text);
  }
  if (!digits) return std::nullopt;
  if (at("EeDd")) {
    number.whole = false;
    std::string marker;
    takeInto(marker);
    std::string sign;
    if (at("+-")) takeInto(sign);
    std::string exponent;
    while (at("0123456789")) takeInto(exponent);
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size()));
    // Beyond any mantissa's reach: the value overflows or vanishes either way.
    if (exponent.size() > 6) exponent = "999999";
    number.text += "e" + sign + (exponent.empty() ? "0" : exponent);
  }
  return number;
}

LineConversion convertNumber(std::string_view line) {
  std::size_t position = skipBlanks(line, 0);
  if (position == line.size()) return {0.0f, std::nullopt};
  std::optional<ScannedNumber> number;
  if (line[position] == '&') {
    number = scanPrefixedNumber(line, position);
  } else {
    number = scanDecimalNumber(line, position);
  }
  if (!number) return refusal();
  char mark = 0;
  if (position < line.size() &&
      std::string_view("!#%&").find(line[position]) != std::string_view::npos) {
    mark = line[position++];
  }
  if (skipBlanks(line, position) != line.size()) return refusal();
  if ((mark == '%' || mark == '&') && !number->whole) return refusal(ErrorCode::typeMismatch);
  float value = std::strtof(number->text.c_str(), nullptr);
  if (std::isinf(value)) return refusal(ErrorCode::overflow);
  if (mark == '%' || mark == '&') {
    errno = 0;
    long long whole = std::strtoll(number->text.c_str(), nullptr, number->base);
    bool fits = mark == '%' ? whole >= INT16_MIN && whole <= INT16_MAX
                            : whole >= INT32_MIN && whole <= INT32_MAX;
    if (errno == ERANGE || !fits) return refusal(ErrorCode::overflow);
  }
  if (value == 0.0f) value = 0.0f;  // no negative zero
  return {value, std::nullopt};
}

}  // namespace

std::string readKeyAnswer(Console& console) {
  KeyPress key = console.readKey();
  return std::string(1, static_cast<char>(key.code));
}

std::string normalizeAnswer(std::string_view answer) {
  uint8_t code = answer.empty() ? ' ' : static_cast<uint8_t>(answer.front());
  return std::string(1, static_cast<char>(code | 32));
}

bool askYesNo(Console& console, std::initializer_list<QuestionItem> question, bool endsLine) {
  for (const QuestionItem& item : question) {
    if (const auto* text = std::get_if<std::string_view>(&item)) {
      console.printText(*text);
    } else {
      console.printInteger(std::get<int16_t>(item));
    }
  }
  if (endsLine) console.endLine();
  return normalizeAnswer(readKeyAnswer(console)) == "y";
}

void waitForKey(Console& console) { console.readKey(); }

std::string pollKey(Console& console) {
  std::optional<KeyPress> key = console.pollKey();
  if (!key) return "";
  if (key->hasCharacter()) return std::string(1, static_cast<char>(key->code));
  return std::string{'\0', static_cast<char>(key->scanCode)};
}

LineConversion convertLine(std::string_view line, ValueKind kind) {
  if (kind == ValueKind::number) return convertNumber(line);
  std::optional<std::string> text = convertText(line);
  if (!text) return refusal();
  return {std::move(*text), std::nullopt};
}

LineValue readLine(Console& console, std::string_view prompt, ValueKind kind) {
  for (;;) {
    console.printText(prompt);
    console.printText("? ");
    std::string line = enterLine(console);
    console.endLine();
    LineConversion conversion = convertLine(line, kind);
    if (conversion.value) return std::move(*conversion.value);
    console.endLine();
    if (conversion.message)
      console.printText(errorMessage(*conversion.message), Separator::endOfLine);
    console.printText("Redo from start", Separator::endOfLine);
  }
}

std::string readTextLine(Console& console, std::string_view prompt) {
  return std::get<std::string>(readLine(console, prompt, ValueKind::text));
}

float readNumberLine(Console& console, std::string_view prompt) {
  return std::get<float>(readLine(console, prompt, ValueKind::number));
}

std::string readRawLine(Console& console, std::string_view prompt) {
  console.printText(prompt);
  return enterLine(console);
}

}  // namespace korvid
