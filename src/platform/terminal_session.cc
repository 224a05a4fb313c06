#include "platform/terminal_session.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace korvid {
namespace {

constexpr std::array<int, 4> kExitSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

std::array<void (*)(), kMaxRestoreActions> restoreActions{};
std::atomic<int> restoreActionCount{0};
volatile sig_atomic_t terminalResized = 0;

extern "C" void onExitSignal(int signalNumber) {
  runRestoreActions();
  _exit(128 + signalNumber);
}

extern "C" void onResize(int) { terminalResized = 1; }

}  // namespace

void addRestoreAction(void (*action)()) {
  int count = restoreActionCount.load();
  if (count >= kMaxRestoreActions) return;
  restoreActions[static_cast<std::size_t>(count)] = action;
  // The slot is filled before the count makes it visible to a handler.
  restoreActionCount.store(count + 1);
}

void runRestoreActions() {
  int savedErrno = errno;
  int count = restoreActionCount.load();
  for (int i = 0; i < count; ++i) restoreActions[static_cast<std::size_t>(i)]();
  errno = savedErrno;
}

void installExitSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onExitSignal;
  // While one exit signal is handled the others wait, so the restore runs once.
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kExitSignals) sigaddset(&action.sa_mask, signalNumber);
  for (int signalNumber : kExitSignals) {
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signalNumber, &action, nullptr);
  }
}

void installResizeHandler() {
  struct sigaction action {};
  action.sa_handler = onResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
}

bool takeTerminalResized() {
  if (!terminalResized) return false;
  terminalResized = 0;
  return true;
}

}  // namespace korvid
