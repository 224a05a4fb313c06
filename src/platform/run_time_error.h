// The program's run-time errors: a code with its message and the program
// line of the statement that failed, and the line that reports one. Every
// layer throws them, from the platform up; the console reports them
// (console/fatal_error.h), the tool describes them with the same line.
#ifndef KORVID_PLATFORM_RUN_TIME_ERROR_H_
#define KORVID_PLATFORM_RUN_TIME_ERROR_H_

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
inline std::string_view errorMessage(ErrorCode code) {
  return errorMessage(static_cast<int>(code));
}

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

// A failure, at the program line of its statement and, when a file or device
// is its cause, naming it: the data base file that the statement reads or
// whose text it fails on, as the group table names it, or the path of the
// printer that failed. The
// report names neither; korvid tells them apart from it.
class RunTimeError : public std::exception {
 public:
  // At the line of the innermost StatementLine scope.
  explicit RunTimeError(ErrorCode code, std::string file = {});
  RunTimeError(ErrorCode code, int lineNumber, std::string file = {});
  // A failure of the printer at `path`, at the line of the innermost scope.
  static RunTimeError ofDevice(ErrorCode code, std::string path);

  ErrorCode code() const { return code_; }
  int lineNumber() const { return lineNumber_; }
  // The data base file, or empty.
  const std::string& file() const { return file_; }
  // The printer's path, or empty.
  const std::string& device() const { return device_; }
  const char* what() const noexcept override;

 private:
  ErrorCode code_;
  int lineNumber_;
  std::string file_;
  std::string device_;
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

}  // namespace korvid

#endif  // KORVID_PLATFORM_RUN_TIME_ERROR_H_
