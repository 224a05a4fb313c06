// All keyboard input of the dialogue: single-key answers, pauses, and typed
// lines through one line-entry editor.
#ifndef KORVID_DIALOGUE_KEYBOARD_H_
#define KORVID_DIALOGUE_KEYBOARD_H_

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/run_time_error.h"

namespace korvid {

class Console;

// One key, not shown: its character, or the character with code 0 for a
// key without one. Never empty.
std::string readKeyAnswer(Console& console);

// The first character with bit 5 set (code | 32); the blank for "".
std::string normalizeAnswer(std::string_view answer);

// An item of a question: a text or a 16-bit integer in the number form.
using QuestionItem = std::variant<std::string_view, int16_t>;

// Writes the question (ending its line when endsLine), reads one key, and
// answers yes exactly for Y or y.
bool askYesNo(Console& console, std::initializer_list<QuestionItem> question, bool endsLine);
inline bool askYesNo(Console& console, std::string_view question, bool endsLine) {
  return askYesNo(console, {QuestionItem{question}}, endsLine);
}

// Waits for any key press and discards it.
void waitForKey(Console& console);

// "" when no key is waiting, the character of a key with one, or code 0 and
// the scan code for a key without one.
std::string pollKey(Console& console);

enum class ValueKind { text, number };
using LineValue = std::variant<std::string, float>;

// Writes the prompt and "? ", takes a line, ends it, converts it; asks again
// with "Redo from start" until the line converts.
LineValue readLine(Console& console, std::string_view prompt, ValueKind kind);
std::string readTextLine(Console& console, std::string_view prompt);
float readNumberLine(Console& console, std::string_view prompt);

// How readLine converts a typed line: the value, or no value when the line
// must be typed again, with the message ("Overflow", "Type mismatch") that
// stands before "Redo from start" when one applies.
struct LineConversion {
  std::optional<LineValue> value;
  std::optional<ErrorCode> message;
};
LineConversion convertLine(std::string_view line, ValueKind kind);

// Writes the prompt and returns the line exactly as typed, without "? " and
// without ending the line.
std::string readRawLine(Console& console, std::string_view prompt);

}  // namespace korvid

#endif  // KORVID_DIALOGUE_KEYBOARD_H_
