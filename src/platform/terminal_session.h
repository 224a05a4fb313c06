// The process side of running on a terminal: whatever the program changed in
// the terminal is put back however the process ends or stops, set up again
// when it continues, and a change of the terminal's size is noticed.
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

// Registers a function that sets up the terminal again for the program (its
// input modes) after the process was stopped and continued. The same rules
// as for restore actions.
void addResumeAction(void (*action)());

// Every signal whose default action ends the process runs the restore actions
// first. A signal that asks the program to end (TERM, HUP, INT, QUIT, USR1,
// USR2, ALRM, VTALRM, PROF, XCPU, XFSZ, IO, PWR, STKFLT, the real-time
// signals) then ends it with status 128 + the signal number; a signal that
// reports a fault (SEGV, BUS, FPE, ILL, ABRT, TRAP, SYS) is handed on to the
// handling it had before, by default the end by the signal with a core dump
// (the shell shows 128 + N). SIGPIPE is ignored: a write to a pipe without a
// reader fails with EPIPE, and the writer reports it. A signal that was
// ignored when the program started stays ignored.
void installExitSignalHandlers();

// SIGTSTP (from kill, or from the terminal's Ctrl+Z while the program does
// not read its keys from the terminal) runs the restore actions, then stops
// the process. SIGCONT, after that stop or one by SIGSTOP, runs the resume
// actions and asks for a redraw (takeTerminalRedraw), since the terminal's
// contents are no longer known; so does a SIGTSTP that cannot stop the
// process (in an orphaned process group). SIGTSTP ignored at the start stays
// ignored.
void installJobControlHandlers();

// SIGWINCH asks for a redraw at the terminal's new size.
void installResizeHandler();
// True once after each request for a redraw (a resize, a continue); a wait
// for a key in progress returns without a key when one arrives, so that the
// screen is redrawn at once.
bool takeTerminalRedraw();

}  // namespace korvid

#endif  // KORVID_PLATFORM_TERMINAL_SESSION_H_
