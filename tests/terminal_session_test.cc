#include "platform/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace korvid {
namespace {

int reportFd = -1;
void writeFirstRestore() { (void)!write(reportFd, "A", 1); }
void writeSecondRestore() { (void)!write(reportFd, "B", 1); }
void writeResume() { (void)!write(reportFd, "R", 1); }

// A child process with the two restore actions and the resume action
// registered and the handlers installed, reporting what they did through a
// pipe.
class Child {
 public:
  // Runs `body` in the child; `signalNumber` starts ignored or with its
  // default action (never a sanitizer's handler).
  template <typename Body>
  Child(int signalNumber, bool ignoredBefore, Body body) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ends[0]);
      reportFd = ends[1];
      struct rlimit noCore {
        0, 0
      };
      setrlimit(RLIMIT_CORE, &noCore);  // a fault signal's default leaves no core file behind
      signal(signalNumber, ignoredBefore ? SIG_IGN : SIG_DFL);
      addRestoreAction(writeFirstRestore);
      addRestoreAction(writeSecondRestore);
      addResumeAction(writeResume);
      installExitSignalHandlers();
      installJobControlHandlers();
      body();
      _exit(0);
    }
    close(ends[1]);
    report_ = ends[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(report_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The next change of the child's state (stopped, ended).
  int waitForChange() {
    int status = 0;
    EXPECT_EQ(waitpid(pid_, &status, WUNTRACED), pid_);
    if (WIFEXITED(status) || WIFSIGNALED(status)) pid_ = -1;
    return status;
  }
  // What the child reported since the last call (after it stopped or ended).
  std::string reported() {
    std::string text;
    char buffer[16];
    int flags = fcntl(report_, F_GETFL);
    fcntl(report_, F_SETFL, flags | O_NONBLOCK);
    for (ssize_t n; (n = read(report_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
};

TEST(TerminalSessionTest, SignalsThatAskForTheEndRestoreTheTerminalAndEndWith128PlusTheSignal) {
  for (int signalNumber :
       {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
        SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signalNumber));
    Child child(signalNumber, false, [signalNumber] { raise(signalNumber); });
    int status = child.waitForChange();
    ASSERT_TRUE(WIFEXITED(status)) << "the handler ends the process itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
    EXPECT_EQ(child.reported(), "AB");
  }
}

TEST(TerminalSessionTest, FaultSignalsRestoreTheTerminalAndEndByTheirDefaultAction) {
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    SCOPED_TRACE(strsignal(signalNumber));
    Child child(signalNumber, false, [signalNumber] { raise(signalNumber); });
    int status = child.waitForChange();
    ASSERT_TRUE(WIFSIGNALED(status)) << "killed by the signal, as the shell reports with 128 + N";
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(child.reported(), "AB");
  }
}

TEST(TerminalSessionTest, AFaultOfTheProgramItselfRestoresTheTerminal) {
  Child child(SIGSEGV, false, [] {
    // A store into a read-only page: a real fault, and no undefined behaviour
    // that a sanitizer would stop at first.
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) _exit(2);
    *static_cast<volatile int*>(page) = 1;
  });
  int status = child.waitForChange();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(child.reported(), "AB");
}

TEST(TerminalSessionTest, ABrokenPipeIsAWriteErrorNotTheEnd) {
  Child child(SIGPIPE, false, [] {
    int ends[2];
    if (pipe(ends) != 0) _exit(2);
    close(ends[0]);
    bool failedAsBrokenPipe = write(ends[1], "x", 1) < 0 && errno == EPIPE;
    _exit(failedAsBrokenPipe ? 7 : 3);
  });
  int status = child.waitForChange();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(child.reported(), "");
}

TEST(TerminalSessionTest, ASignalIgnoredAtTheStartStaysIgnored) {
  for (int signalNumber : {SIGHUP, SIGUSR1, SIGTSTP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    Child child(signalNumber, true, [signalNumber] { raise(signalNumber); });
    int status = child.waitForChange();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(child.reported(), "");
  }
}

// Stopped by SIGTSTP the terminal is given back first; stopped from outside
// (SIGSTOP) it cannot be. Either way the continue sets it up again and asks
// for the screen to be drawn anew. In an orphaned process group, where no
// shell could continue it, SIGTSTP does not stop the process, and the
// terminal is set up again at once.
TEST(TerminalSessionTest, StopAndContinue) {
  struct Case {
    int stopSignal;
    bool orphaned;
    const char* beforeTheContinue;
  };
  for (Case c :
       {Case{SIGTSTP, false, "AB"}, Case{SIGSTOP, false, ""}, Case{SIGTSTP, true, "ABR"}}) {
    SCOPED_TRACE(std::string(strsignal(c.stopSignal)) + (c.orphaned ? ", orphaned" : ""));
    Child child(SIGTSTP, false, [orphaned = c.orphaned] {
      // A group of its own under the test's process, or a session of its own.
      if (orphaned ? setsid() < 0 : setpgid(0, 0) != 0) _exit(3);
      takeTerminalRedraw();
      (void)!write(reportFd, "-", 1);
      for (;;) {
        if (takeTerminalRedraw()) _exit(takeTerminalRedraw() ? 2 : 5);
        usleep(1000);
      }
    });
    // The child is ready once it has written its mark.
    std::string ready;
    while (ready.empty()) {
      ready = child.reported();
      if (ready.empty()) usleep(1000);
    }
    ASSERT_EQ(ready, "-");
    kill(child.pid(), c.stopSignal);
    int status = child.waitForChange();
    if (!c.orphaned) {
      ASSERT_TRUE(WIFSTOPPED(status));
      EXPECT_EQ(child.reported(), c.beforeTheContinue);
      kill(child.pid(), SIGCONT);
      status = child.waitForChange();
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5) << "a redraw is asked for once";
    EXPECT_EQ(child.reported(), c.orphaned ? "ABR" : "R");
  }
}

TEST(TerminalSessionTest, AResizeIsNoticedOnce) {
  installResizeHandler();
  takeTerminalRedraw();
  EXPECT_FALSE(takeTerminalRedraw());
  raise(SIGWINCH);
  EXPECT_TRUE(takeTerminalRedraw());
  EXPECT_FALSE(takeTerminalRedraw());
}

}  // namespace
}  // namespace korvid
