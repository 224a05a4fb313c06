// Where key presses come from: scripted keys in tests, the terminal, or a
// byte stream on standard input. Each source decodes its input into PC key
// presses; the console keeps them in its type-ahead queue.
#ifndef KORVID_PLATFORM_KEY_SOURCE_H_
#define KORVID_PLATFORM_KEY_SOURCE_H_

#include <cstdint>
#include <optional>

namespace korvid {

// A key with a character has code 1..255 (code page 437) and scan code 0.
// A key without one has code 0 and its PC scan code (59 F1, 72 Up, 114
// Ctrl+PrtSc, ...).
struct KeyPress {
  uint8_t code = 0;
  uint8_t scanCode = 0;

  bool hasCharacter() const { return code != 0; }
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

inline constexpr KeyPress characterKey(uint8_t code) { return KeyPress{code, 0}; }
inline constexpr KeyPress scanKey(uint8_t scanCode) { return KeyPress{0, scanCode}; }

// PC scan codes the program names.
namespace scan {
inline constexpr uint8_t f1 = 59, f10 = 68, f11 = 133, f12 = 134;
inline constexpr uint8_t home = 71, up = 72, pageUp = 73, left = 75, right = 77, end = 79,
                         down = 80, pageDown = 81, insert = 82, del = 83;
inline constexpr uint8_t ctrlLeft = 115, ctrlRight = 116, ctrlEnd = 117, ctrlHome = 119;
inline constexpr uint8_t shiftTab = 15;
inline constexpr uint8_t ctrlPrtSc = 114;
}  // namespace scan

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key press. With wait, blocks until one arrives, or returns
  // nothing when a signal (a resize of the terminal) interrupted the wait, so
  // that the caller can redraw before it waits again; without, returns
  // nothing when none is available now. When the input has ended for good,
  // a waiting call throws RunTimeError "Input past end of file" and a
  // non-waiting one returns nothing.
  virtual std::optional<KeyPress> nextKey(bool wait) = 0;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_KEY_SOURCE_H_
