// Run-time errors and the way a run ends. The program traps no error: a
// failing operation throws RunTimeError, a break throws BreakRequest, and
// both unwind to the top of the run, which reports them (fatalError,
// reportBreak) and runs the exit sequence.
#ifndef KORVID_CONSOLE_FATAL_ERROR_H_
#define KORVID_CONSOLE_FATAL_ERROR_H_

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace korvid {

// The run-time errors and their messages. The table is complete: Out of
// string space, Disk not ready and Disk-media error belong to it although no
// failure of this platform raises them (texts share the memory that Out of
// memory reports; a data base file that cannot be read is a Device I/O error),
// so that every code keeps its own message and none reads as "Unprintable
// error".
enum class ErrorCode : int {
  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  subscriptOutOfRange = 9,
  typeMismatch = 13,
  outOfStringSpace = 14,
  deviceTimeout = 24,
  deviceFault = 25,
  outOfPaper = 27,
  fileNotFound = 53,
  deviceIoError = 57,
  inputPastEndOfFile = 62,
  deviceUnavailable = 68,
  diskNotReady = 71,
  diskMediaError = 72,
};

// The message of a code; "Unprintable error" for a code without one.
std::string_view errorMessage(int code);
inline std::string_view errorMessage(ErrorCode code) { return errorMessage(static_cast<int>(code)); }

// The program line of the statement being executed. Every statement that can
// fail runs inside a StatementLine scope naming its line, so an error raised
// anywhere below it reports that line; scopes nest and restore the outer
// line when they end.
class StatementLine {
 public:
  explicit StatementLine(int line);
  ~StatementLine();
  StatementLine(const StatementLine&) = delete;
  StatementLine& operator=(const StatementLine&) = delete;

  static int current();

 private:
  int outer_;
};

class RunTimeError : public std::exception {
 public:
  // At the line of the innermost StatementLine scope.
  explicit RunTimeError(ErrorCode code);
  RunTimeError(ErrorCode code, int lineNumber);

  ErrorCode code() const { return code_; }
  int lineNumber() const { return lineNumber_; }
  const char* what() const noexcept override;

 private:
  ErrorCode code_;
  int lineNumber_;
};

// Ctrl+Break (Ctrl+C on a terminal): the user ends the run.
class BreakRequest : public std::exception {
 public:
  const char* what() const noexcept override { return "*Break*"; }
};

// Where a statement sits in memory, as the report names it: fixed for each
// line number.
struct StatementAddress {
  uint16_t segment;
  uint16_t offset;
};
StatementAddress statementAddress(int lineNumber);

// The report's line without its line breaks, e.g. "File not found in line
// 470 of module KORVID2  at address 0F3A:1E6C".
std::string errorReport(const RunTimeError& error);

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
