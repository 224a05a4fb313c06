#include "platform/terminal_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace korvid {
namespace {

int reportFd = -1;
void writeFirstRestore() { (void)!write(reportFd, "A", 1); }
void writeSecondRestore() { (void)!write(reportFd, "B", 1); }

struct ChildEnd {
  int status;
  std::string restored;
};

// Runs `body` in a child process with the two restore actions registered and
// the exit handlers installed; returns how it ended and what it restored.
template <typename Body>
ChildEnd runChild(int signalNumber, bool ignoredBefore, Body body) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    reportFd = ends[1];
    signal(signalNumber, ignoredBefore ? SIG_IGN : SIG_DFL);
    addRestoreAction(writeFirstRestore);
    addRestoreAction(writeSecondRestore);
    installExitSignalHandlers();
    body();
    _exit(0);
  }
  close(ends[1]);
  ChildEnd end{0, ""};
  char buffer[16];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) end.restored.append(buffer, static_cast<std::size_t>(n));
  close(ends[0]);
  EXPECT_EQ(waitpid(child, &end.status, 0), child);
  return end;
}

TEST(TerminalSessionTest, ExitSignalsRestoreTheTerminalAndEndWith128PlusTheSignal) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    ChildEnd end = runChild(signalNumber, false, [signalNumber] { raise(signalNumber); });
    ASSERT_TRUE(WIFEXITED(end.status)) << "the handler ends the process itself";
    EXPECT_EQ(WEXITSTATUS(end.status), 128 + signalNumber);
    EXPECT_EQ(end.restored, "AB");
  }
}

TEST(TerminalSessionTest, ASignalIgnoredAtTheStartStaysIgnored) {
  ChildEnd end = runChild(SIGHUP, true, [] { raise(SIGHUP); });
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  EXPECT_EQ(end.restored, "");
}

TEST(TerminalSessionTest, AResizeIsNoticedOnce) {
  installResizeHandler();
  takeTerminalResized();
  EXPECT_FALSE(takeTerminalResized());
  raise(SIGWINCH);
  EXPECT_TRUE(takeTerminalResized());
  EXPECT_FALSE(takeTerminalResized());
}

}  // namespace
}  // namespace korvid
