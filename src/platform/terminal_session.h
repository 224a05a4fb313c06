// The process side of running on a terminal: whatever the program changed in
// the terminal is put back however the process ends, and a change of the
// terminal's size is noticed.
#ifndef KORVID_PLATFORM_TERMINAL_SESSION_H_
#define KORVID_PLATFORM_TERMINAL_SESSION_H_

namespace korvid {

// Registers a function that puts back a part of the terminal's state (its
// output, its input modes). Each must be async-signal-safe and harmless when
// called more than once. At most kMaxRestoreActions; later ones are dropped.
inline constexpr int kMaxRestoreActions = 8;
void addRestoreAction(void (*action)());
// Calls the registered actions in the order they were added.
void runRestoreActions();

// SIGTERM, SIGHUP, SIGINT and SIGQUIT run the restore actions and end the
// process with status 128 + the signal number. A signal that was ignored
// when the program started (nohup, a background job) stays ignored.
void installExitSignalHandlers();

// SIGWINCH only sets a flag, which the display reads with
// takeTerminalResized; a wait for a key in progress returns without a key,
// so that the screen is redrawn at once.
void installResizeHandler();
// True once after each change of the terminal's size.
bool takeTerminalResized();

}  // namespace korvid

#endif  // KORVID_PLATFORM_TERMINAL_SESSION_H_
