/*
 * Ends a run with a message written raw, past the fit rule and the printer echo, then waits for a
 * key unless standard input or output is redirected, and hands back the exit status.
 */
#include "console/fatal_error.h"

#include <chrono>
#include <thread>

#include "console/screen_output.h"

namespace korvid {
namespace {

constexpr std::chrono::milliseconds kExitPause{150};

void exitSequence(Console& console, const ProcessFacts& facts) {
  if (facts.inputRedirected || facts.outputRedirected) return;
  console.writeRaw("\r\nHit any key to return to system");
  try {
    console.flush();
    std::this_thread::sleep_for(kExitPause);
    // This flush moves keys pressed during the pause into the type-ahead queue, so that the
    // discard drops them too.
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
