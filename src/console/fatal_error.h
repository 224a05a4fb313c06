// The way a run ends. The program traps no error: a failing operation
// throws RunTimeError, a break throws BreakRequest, and both unwind to the
// top of the run, which reports them (fatalError, reportBreak) and runs the
// exit sequence. Output that cannot be written throws OutputLost, which ends
// the run without either.
#ifndef KORVID_CONSOLE_FATAL_ERROR_H_
#define KORVID_CONSOLE_FATAL_ERROR_H_

#include <exception>

#include "platform/run_time_error.h"

namespace korvid {

// Ctrl+Break (Ctrl+C on a terminal): the user ends the run.
class BreakRequest : public std::exception {
 public:
  const char* what() const noexcept override { return "*Break*"; }
};

// The display could not write what was shown (standard output full, a pipe
// without a reader): the run ends at once, with no report, since none could
// be shown; the caller tells of the display's outputError.
class OutputLost : public std::exception {
 public:
  const char* what() const noexcept override { return "output cannot be written"; }
};

// Exit statuses of the program.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitFatalError = 1;
inline constexpr int kExitBreak = 130;

class Console;

// Whether standard input or output is redirected: the exit sequence waits
// for a key only when neither is.
struct ProcessFacts {
  bool inputRedirected = false;
  bool outputRedirected = false;
};

// Writes the report of `error` raw at the cursor, runs the exit sequence and
// returns the exit status (kExitFatalError).
int fatalError(Console& console, const ProcessFacts& facts, const RunTimeError& error);

// Discards the type-ahead, writes "*Break*" at the cursor, runs the exit
// sequence and returns kExitBreak.
int reportBreak(Console& console, const ProcessFacts& facts);

}  // namespace korvid

#endif  // KORVID_CONSOLE_FATAL_ERROR_H_
