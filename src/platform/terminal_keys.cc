#include "platform/terminal_keys.h"

#include <termios.h>

#include <atomic>
#include <cstdlib>

namespace korvid {
namespace {

// The modes to restore and the program's own, kept where a signal handler
// can reach them.
struct termios savedModes;
struct termios programModes;
int savedFd = -1;
std::atomic<bool> modesSaved{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void restoreTerminalModes() {
  if (modesSaved.load()) tcsetattr(savedFd, TCSANOW, &savedModes);
}

void resumeTerminalModes() {
  if (modesSaved.load()) tcsetattr(savedFd, TCSANOW, &programModes);
}

TerminalKeys::TerminalKeys(int fd) : reader_(fd, /*lineFeedIsEnter=*/false) {
  struct termios modes;
  if (tcgetattr(fd, &modes) != 0) return;
  savedModes = modes;
  savedFd = fd;
  static const bool restoredAtExit = std::atexit(restoreTerminalModes) == 0;
  (void)restoredAtExit;
  // Bytes one by one, unechoed; no signal, flow-control or CR-to-LF keys.
  // Output processing stays as it was. TCSANOW keeps what was typed ahead.
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  modes.c_iflag &=
      ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  programModes = modes;
  modesSaved.store(true);
  tcsetattr(fd, TCSANOW, &modes);
}

TerminalKeys::~TerminalKeys() {
  restoreTerminalModes();
  modesSaved.store(false);
}

}  // namespace korvid
