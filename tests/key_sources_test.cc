/*
 * Runs two key sources against real file descriptors: StreamKeys over a closed pipe or a temporary
 * file, TerminalKeys over the program's side of a pseudo-terminal. Each test writes bytes to the
 * descriptor first, then asks nextKey for keys with or without waiting and compares what comes
 * out. The end of the input is expected as a RunTimeError with inputPastEndOfFile. Two tests go
 * one layer up and let line entry read from the stream through a Console. The terminal tests also
 * compare the terminal's modes before, during and after the life of a TerminalKeys object.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/fatal_error.h"
#include "console/screen_output.h"
#include "dialogue/keyboard.h"
#include "platform/stream_keys.h"
#include "platform/terminal_keys.h"
#include "support/virtual_display.h"

namespace korvid {
namespace {

// A single write has to take the whole text. The texts here are short, so a pipe that nobody reads
// yet still holds them. A failed ASSERT leaves only this helper; the calling test goes on.
void writeAll(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A pipe holding `bytes`, its writing end closed: the stream ends after them.
class EndedPipe {
 public:
  explicit EndedPipe(std::string_view bytes) {
    int ends[2];
    if (::pipe(ends) != 0) ADD_FAILURE() << "no pipe";
    readEnd_ = ends[0];
    writeAll(ends[1], bytes);
    ::close(ends[1]);
  }
  // The read end belongs to this object, so it must outlive the StreamKeys that reads from it.
  ~EndedPipe() { ::close(readEnd_); }
  int fd() const { return readEnd_; }

 private:
  int readEnd_ = -1;
};

// The call must wait, because a poll at the end of the stream returns nothing instead of throwing.
// Returning at all, even without a key, counts as a failure.
void expectInputPastEnd(KeySource& keys) {
  try {
    keys.nextKey(true);
    ADD_FAILURE() << "the ended input gave a key";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), ErrorCode::inputPastEndOfFile);
  }
}

TEST(StreamKeysTest, HandsKeysOverOnlyWhenTheProgramWaits) {
  // Seven keys come from these bytes: CR LF is one Enter, the cursor sequence is one key, the two
  // bytes of the accented letter become 0x82, the single LF is Enter again, and the last Esc is
  // the Esc key because the stream ends behind it.
  EndedPipe pipe("ab\r\n\x1b[A\xc3\xa9\n\x1b");
  StreamKeys keys(pipe.fd());
  EXPECT_EQ(keys.nextKey(false), std::nullopt);
  for (KeyPress expected :
       {characterKey('a'), characterKey('b'), characterKey(13), scanKey(scan::up),
        characterKey(0x82), characterKey(13), characterKey(27)}) {
    // The bytes are already in the pipe, yet a poll before each waiting call must find nothing.
    EXPECT_EQ(keys.nextKey(false), std::nullopt);
    EXPECT_EQ(keys.nextKey(true), expected);
  }
  expectInputPastEnd(keys);
  expectInputPastEnd(keys);  // and again: the end stays
  EXPECT_EQ(keys.nextKey(false), std::nullopt);
}

TEST(StreamKeysTest, ReadsARegularFile) {
  char path[] = "/tmp/korvid_keys_XXXXXX";
  // The name is unlinked as soon as the file is open. The descriptor keeps the contents alive
  // until it is closed, so no file stays behind even when an assertion leaves the test early.
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  writeAll(fd, "x\ny\r\r\n");
  // Writing has moved the file offset to the end; without the seek the first read would already
  // meet the end of the file.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  StreamKeys keys(fd);
  // LF, CR and CR LF each count as one Enter, so "y\r\r\n" gives y and two Enters, not three.
  for (KeyPress expected :
       {characterKey('x'), characterKey(13), characterKey('y'), characterKey(13), characterKey(13)})
    EXPECT_EQ(keys.nextKey(true), expected);
  expectInputPastEnd(keys);
  ::close(fd);
}

TEST(StreamKeysTest, EmptyInputEndsTheFirstWait) {
  EndedPipe pipe("");
  StreamKeys keys(pipe.fd());
  expectInputPastEnd(keys);
}

// The order of the members matters: they are built as declared, so the pipe is there when keys
// asks for its descriptor, and keys and display exist before the console takes them. They are
// destroyed in reverse.
struct StreamConsole {
  explicit StreamConsole(std::string_view bytes)
      : pipe(bytes), keys(pipe.fd()), console(display, keys) {}
  EndedPipe pipe;
  StreamKeys keys;
  VirtualDisplay display;
  Console console;
};

TEST(StreamKeysTest, CtrlCActsWhereItStandsInTheStream) {
  // clang-format off
  StreamConsole run("ab\x03" "cd\n");
  // clang-format on
  EXPECT_THROW(readRawLine(run.console, ""), BreakRequest);
  // What was typed before the break stays on the screen but is not part of the next line, which
  // starts with the bytes behind Ctrl+C.
  EXPECT_EQ(run.display.trimmedRow(1), "ab");
  EXPECT_EQ(readRawLine(run.console, ""), "cd");
}

TEST(StreamKeysTest, InputEndingInsideALineIsInputPastEndOfFile) {
  // The first line has its Enter; "ab" has none, so the second read must report the end of the
  // input instead of returning the partial line.
  StreamConsole run("1\nab");
  EXPECT_EQ(readTextLine(run.console, ""), "1");
  try {
    readTextLine(run.console, "");
    ADD_FAILURE() << "the line was taken without Enter";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), ErrorCode::inputPastEndOfFile);
  }
}

// A pseudo-terminal: the program's side (the slave) and the keyboard's.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    keyboard_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (keyboard_ < 0 || ::grantpt(keyboard_) != 0 || ::unlockpt(keyboard_) != 0) {
      ADD_FAILURE() << "this system provides no pseudo-terminal (/dev/ptmx)";
      // terminal_ is still -1 here, so ready() tells the test to stop before it uses the terminal.
      return;
    }
    terminal_ = ::open(::ptsname(keyboard_), O_RDWR | O_NOCTTY);
    if (terminal_ < 0) ADD_FAILURE() << "cannot open the pseudo-terminal's slave";
  }
  ~PseudoTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    closeKeyboard();
  }
  bool ready() const { return terminal_ >= 0; }
  int terminal() const { return terminal_; }
  void type(std::string_view bytes) { writeAll(keyboard_, bytes); }
  // Closing the keyboard's side early hangs up the terminal. The descriptor is set to -1 so that
  // the destructor does not close it a second time.
  void closeKeyboard() {
    if (keyboard_ >= 0) ::close(keyboard_);
    keyboard_ = -1;
  }
  struct termios modes() const {
    struct termios modes {};
    EXPECT_EQ(tcgetattr(terminal_, &modes), 0);
    return modes;
  }

 private:
  int keyboard_ = -1;
  int terminal_ = -1;
};

// Compares the three groups of flags and VMIN rather than the whole structure.
void expectSameModes(const struct termios& a, const struct termios& b) {
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cc[VMIN], b.c_cc[VMIN]);
}

TEST(TerminalKeysTest, RawInputWhileInUseAndTheModesBackAfterwards) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  struct termios before = pty.modes();
  ASSERT_TRUE(before.c_lflag & ICANON) << "a fresh pseudo-terminal starts in canonical mode";
  {
    TerminalKeys keys(pty.terminal());
    struct termios raw = pty.modes();
    // With ISIG and IXON off, Ctrl+C and Ctrl+S arrive as bytes 3 and 19 instead of raising a
    // signal or stopping the output; with ICRNL off, Enter stays 13 and can be told from LF.
    EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
    EXPECT_EQ(raw.c_oflag, before.c_oflag);  // output untouched
    // Restoring while the object is still in use must be reversible: the resume that follows has
    // to bring back the same raw modes.
    restoreTerminalModes();
    expectSameModes(pty.modes(), before);
    resumeTerminalModes();  // as after a stop, when the shell had the terminal
    expectSameModes(pty.modes(), raw);
  }
  expectSameModes(pty.modes(), before);
  resumeTerminalModes();  // nothing in use: nothing changes
  expectSameModes(pty.modes(), before);
}

TEST(TerminalKeysTest, DestructorRestoresTheModes) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  struct termios before = pty.modes();
  {
    TerminalKeys keys(pty.terminal());
  }
  expectSameModes(pty.modes(), before);
  restoreTerminalModes();  // nothing in use: nothing changes
  expectSameModes(pty.modes(), before);
}

TEST(TerminalKeysTest, ConsoleKeysArriveAsTheirBytes) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  TerminalKeys keys(pty.terminal());
  EXPECT_EQ(keys.nextKey(false), std::nullopt);  // nothing typed: no wait
  // On a terminal LF stays 10, while a stream would join it with the CR before it. The byte 0x7f
  // arrives as Backspace, 8.
  pty.type("\x03\x13\x10\x1a\r\n\x7f");
  for (uint8_t code : {3, 19, 16, 26, 13, 10, 8}) EXPECT_EQ(keys.nextKey(true), characterKey(code));
}

TEST(TerminalKeysTest, SequencesAndALoneEsc) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  TerminalKeys keys(pty.terminal());
  // Ctrl+Right, a three-byte UTF-8 shade character that is 0xB0 in code page 437, and an Esc with
  // nothing behind it.
  pty.type("\x1b[1;5C\xe2\x96\x91\x1b");
  EXPECT_EQ(keys.nextKey(true), scanKey(scan::ctrlRight));
  EXPECT_EQ(keys.nextKey(true), characterKey(0xB0));
  EXPECT_EQ(keys.nextKey(true), characterKey(27));  // nothing followed the Esc
  // Polls without waiting find the Esc held until the timeout has passed.
  pty.type("\x1b");
  // Each round sleeps at least a millisecond, so the held Esc has five seconds or more to come
  // through before the loop gives up.
  std::optional<KeyPress> key;
  for (int poll = 0; poll < 5000 && !key; ++poll) {
    ::usleep(1000);
    key = keys.nextKey(false);
  }
  EXPECT_EQ(key, characterKey(27));
  pty.type("x");
  EXPECT_EQ(keys.nextKey(true), characterKey('x'));
}

TEST(TerminalKeysTest, ASignalEndsAWaitWithoutAKey) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  TerminalKeys keys(pty.terminal());
  // A handler without SA_RESTART, like any signal that ends a poll.
  struct sigaction quiet {
  }, previous{};
  // The handler does nothing but has to be installed, since the default action of SIGUSR1 would
  // end the process.
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &quiet, &previous), 0);
  // The signal is sent until the wait has ended, so it cannot come too early.
  std::atomic<bool> waitEnded{false};
  pthread_t waiting = pthread_self();
  std::thread signaller([&] {
    while (!waitEnded) {
      // Aimed at the waiting thread; a signal sent to the process could be delivered to the
      // signalling thread and leave the wait undisturbed.
      pthread_kill(waiting, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::optional<KeyPress> key = keys.nextKey(true);
  // The flag must be set before the join, or the signalling thread would never finish. The old
  // handler comes back only after the join, so that no late signal meets the default action.
  waitEnded = true;
  signaller.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_FALSE(key.has_value());
  pty.type("k");
  EXPECT_EQ(keys.nextKey(true), characterKey('k')) << "the keys go on after the signal";
}

TEST(TerminalKeysTest, HangUpEndsTheInput) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  TerminalKeys keys(pty.terminal());
  pty.type("k");
  EXPECT_EQ(keys.nextKey(true), characterKey('k'));
  // The key typed before is already read, so the next wait meets only the hang-up.
  pty.closeKeyboard();
  expectInputPastEnd(keys);
}

}  // namespace
}  // namespace korvid
