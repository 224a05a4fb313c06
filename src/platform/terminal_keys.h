// Keys from the terminal on standard input. While a TerminalKeys exists the
// terminal delivers every byte at once and unechoed, Ctrl+C, Ctrl+S, Ctrl+Z
// and Ctrl+P included (the console gives them their PC meanings); escape
// sequences and UTF-8 are decoded into PC key presses. The terminal's modes
// are restored when it is destroyed, when the program exits, and by
// restoreTerminalModes, and set again by resumeTerminalModes; a signal
// handler may call both.
#ifndef KORVID_PLATFORM_TERMINAL_KEYS_H_
#define KORVID_PLATFORM_TERMINAL_KEYS_H_

#include <unistd.h>

#include "platform/descriptor_keys.h"
#include "platform/key_source.h"

namespace korvid {

class TerminalKeys : public KeySource {
 public:
  // `fd` must be a terminal; only one TerminalKeys may exist at a time.
  explicit TerminalKeys(int fd = STDIN_FILENO);
  ~TerminalKeys() override;
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // Without wait, never blocks: takes only the bytes that have arrived.
  std::optional<KeyPress> nextKey(bool wait) override { return reader_.next(wait); }

 private:
  DescriptorKeys reader_;
};

// Puts back the terminal modes that the TerminalKeys in use found; does
// nothing when none is in use. Async-signal-safe.
void restoreTerminalModes();
// Sets the modes of the TerminalKeys in use again (after a stop, when the
// shell has had the terminal); nothing when none is in use.
// Async-signal-safe.
void resumeTerminalModes();

}  // namespace korvid

#endif  // KORVID_PLATFORM_TERMINAL_KEYS_H_
