#include "console/fatal_error.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "console/screen_output.h"

namespace korvid {
namespace {

constexpr std::string_view kModuleName = "KORVID2 ";
// Where the program's code sits: one segment, statements in line order.
constexpr uint16_t kCodeSegment = 0x1A3F;
constexpr std::chrono::milliseconds kExitPause{150};

void exitSequence(Console& console, const ProcessFacts& facts) {
  if (facts.inputRedirected || facts.outputRedirected) return;
  console.writeRaw("\r\nHit any key to return to system");
  try {
    console.flush();
    std::this_thread::sleep_for(kExitPause);
    console.flush();
    console.discardTypeAhead();
    console.readKey();
    console.writeRaw("\r\n");
    console.flush();
  } catch (const std::exception&) {
    // A break or the end of input at this wait ends it like a key.
  }
}

}  // namespace

StatementAddress statementAddress(int lineNumber) {
  // Statements lie in line order, a few dozen bytes apart.
  return StatementAddress{kCodeSegment, static_cast<uint16_t>(0x0042 + lineNumber * 23)};
}

std::string errorReport(const RunTimeError& error) {
  StatementAddress address = statementAddress(error.lineNumber());
  char hex[10];
  std::snprintf(hex, sizeof hex, "%04X:%04X", address.segment, address.offset);
  std::string report(errorMessage(error.code()));
  report += " in line " + std::to_string(error.lineNumber()) + " of module ";
  report += kModuleName;
  report += " at address ";
  report += hex;
  return report;
}

int fatalError(Console& console, const ProcessFacts& facts, const RunTimeError& error) {
  console.writeRaw("\r\n" + errorReport(error) + "\r\n");
  exitSequence(console, facts);
  return kExitFatalError;
}

int reportBreak(Console& console, const ProcessFacts& facts) {
  console.discardTypeAhead();
  console.writeRaw("*Break*");
  exitSequence(console, facts);
  return kExitBreak;
}

}  // namespace korvid
