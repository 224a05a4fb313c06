/*
 * Records which program line is executing and turns a failure into an exception and a one-line
 * report. StatementLine scopes set a shared current line, which RunTimeError copies when no
 * explicit line is given. The report then combines the code's message, that line and an address
 * computed from it.
 */
#include "platform/run_time_error.h"

#include <cstdio>
#include <utility>

namespace korvid {
namespace {

// The line reported when no statement scope is open.
constexpr int kProgramStartLine = 10;
int currentLine = kProgramStartLine;

constexpr std::string_view kModuleName = "KORVID2 ";
// Where the program's code sits: one segment, statements in line order.
constexpr uint16_t kCodeSegment = 0x1A3F;

}  // namespace

std::string_view errorMessage(int code) {
  // ErrorCode has int as its fixed underlying type, so casting an unlisted number is valid; it
  // matches no case and reaches the final return.
  switch (static_cast<ErrorCode>(code)) {
    case ErrorCode::illegalFunctionCall: return "Illegal function call";
    case ErrorCode::overflow: return "Overflow";
    case ErrorCode::outOfMemory: return "Out of memory";
    case ErrorCode::subscriptOutOfRange: return "Subscript out of range";
    case ErrorCode::typeMismatch: return "Type mismatch";
    case ErrorCode::outOfStringSpace: return "Out of string space";
    case ErrorCode::deviceTimeout: return "Device timeout";
    case ErrorCode::deviceFault: return "Device fault";
    case ErrorCode::outOfPaper: return "Out of paper";
    case ErrorCode::fileNotFound: return "File not found";
    case ErrorCode::deviceIoError: return "Device I/O error";
    case ErrorCode::inputPastEndOfFile: return "Input past end of file";
    case ErrorCode::deviceUnavailable: return "Device unavailable";
    case ErrorCode::diskNotReady: return "Disk not ready";
    case ErrorCode::diskMediaError: return "Disk-media error";
  }
  return "Unprintable error";
}

// outer_ is initialised before the body overwrites currentLine, so scopes must end in reverse
// order of opening.
StatementLine::StatementLine(int line) : outer_(currentLine) { currentLine = line; }
StatementLine::~StatementLine() { currentLine = outer_; }
int StatementLine::current() { return currentLine; }

// The line is copied now because unwinding ends the scopes and resets currentLine before an outer
// handler runs.
RunTimeError::RunTimeError(ErrorCode code, std::string file)
    : RunTimeError(code, StatementLine::current(), std::move(file)) {}
RunTimeError::RunTimeError(ErrorCode code, int lineNumber, std::string file)
    : code_(code), lineNumber_(lineNumber), file_(std::move(file)) {}
RunTimeError RunTimeError::ofDevice(ErrorCode code, std::string path) {
  RunTimeError error(code);
  error.device_ = std::move(path);
  return error;
}
// Works as a C string only because errorMessage returns views of whole, null-terminated literals.
const char* RunTimeError::what() const noexcept { return errorMessage(code_).data(); }

StatementAddress statementAddress(int lineNumber) {
  // Statements lie in line order, a few dozen bytes apart.
  return StatementAddress{kCodeSegment, static_cast<uint16_t>(0x0042 + lineNumber * 23)};
}

std::string errorReport(const RunTimeError& error) {
  StatementAddress address = statementAddress(error.lineNumber());
  // Four digits, a colon, four digits and the terminator fill exactly 10 characters.
  char hex[10];
  std::snprintf(hex, sizeof hex, "%04X:%04X", address.segment, address.offset);
  std::string report(errorMessage(error.code()));
  report += " in line " + std::to_string(error.lineNumber()) + " of module ";
  report += kModuleName;
  report += " at address ";
  report += hex;
  return report;
}

}  // namespace korvid
