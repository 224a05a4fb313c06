#include "platform/terminal_session.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "platform/standard_streams.h"

namespace korvid {
namespace {

constexpr std::array kEndSignals = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT,  SIGUSR1,
                                    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                                    SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};
constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Functions registered for a signal handler to call: the slot is filled
// before the count makes it visible.
class ActionList {
 public:
  void add(void (*action)()) {
    int count = count_.load();
    if (count >= kMaxRestoreActions) return;
    actions_[static_cast<std::size_t>(count)] = action;
    count_.store(count + 1);
  }
  void run() const {
    int savedErrno = errno;
    int count = count_.load();
    for (int i = 0; i < count; ++i) actions_[static_cast<std::size_t>(i)]();
    errno = savedErrno;
  }

 private:
  std::array<void (*)(), kMaxRestoreActions> actions_{};
  std::atomic<int> count_{0};
};
static_assert(std::atomic<int>::is_always_lock_free);

ActionList restoreActions;
ActionList resumeActions;
// What each fault signal was handled by before, to hand it on to.
std::array<struct sigaction, NSIG> previousFaultActions{};
volatile sig_atomic_t redrawRequested = 0;

// Every signal handled here waits while one of them is handled, so the
// restore runs once and a stop cannot cut into an end.
sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kEndSignals) sigaddset(&set, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    sigaddset(&set, signalNumber);
  for (int signalNumber : kFaultSignals) sigaddset(&set, signalNumber);
  for (int signalNumber : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, signalNumber);
  return set;
}

bool ignoredAtStart(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Installs the handler unless the signal was ignored when the program
// started; `previous` receives the handling it replaces.
void install(int signalNumber, void (*handler)(int), int flags,
             struct sigaction* previous = nullptr) {
  if (ignoredAtStart(signalNumber)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = handledSignals();
  sigaction(signalNumber, &action, previous);
}

// Sets the terminal up again and has the screen drawn anew.
void resume() {
  resumeActions.run();
  redrawRequested = 1;
}

extern "C" void onEndSignal(int signalNumber) {
  restoreActions.run();
  _exit(128 + signalNumber);
}

extern "C" void onFaultSignal(int signalNumber) {
  restoreActions.run();
  sigaction(signalNumber, &previousFaultActions[static_cast<std::size_t>(signalNumber)], nullptr);
  // Sent again, it reaches that handling as soon as this handler returns
  // (before a fault could recur, and also when it would not).
  raise(signalNumber);
}

extern "C" void onStopRequest(int) {
  int savedErrno = errno;
  restoreActions.run();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // The process stops here until it is continued; in an orphaned process
  // group (no shell to continue it) the kernel drops the stop instead.
  raise(SIGTSTP);
  install(SIGTSTP, onStopRequest, SA_RESTART);
  // After a stop the continue's SIGCONT waits (blocked in this handler) and
  // its handler resumes; without one, the stop was dropped.
  sigset_t pending;
  if (sigpending(&pending) != 0 || !sigismember(&pending, SIGCONT)) resume();
  errno = savedErrno;
}

extern "C" void onContinue(int) { resume(); }

extern "C" void onResize(int) { redrawRequested = 1; }

}  // namespace

void addRestoreAction(void (*action)()) { restoreActions.add(action); }
void runRestoreActions() { restoreActions.run(); }
void addResumeAction(void (*action)()) { resumeActions.add(action); }

void installExitSignalHandlers() {
  for (int signalNumber : kEndSignals) install(signalNumber, onEndSignal, 0);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    install(signalNumber, onEndSignal, 0);
  for (int signalNumber : kFaultSignals)
    install(signalNumber, onFaultSignal, 0,
            &previousFaultActions[static_cast<std::size_t>(signalNumber)]);
  failWritesToBrokenPipes();
}

void installJobControlHandlers() {
  install(SIGTSTP, onStopRequest, SA_RESTART);
  install(SIGCONT, onContinue, SA_RESTART);
}

void installResizeHandler() { install(SIGWINCH, onResize, SA_RESTART); }

bool takeTerminalRedraw() {
  if (!redrawRequested) return false;
  redrawRequested = 0;
  return true;
}

}  // namespace korvid
