#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace korvid {

bool attachNullToClosedStandardStreams(NullOutput output) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    bool readOnly = fd == STDIN_FILENO || output == NullOutput::failing;
    // The lowest free descriptor is this one: those below it are open.
    if (open("/dev/null", readOnly ? O_RDONLY : O_WRONLY) != fd) return false;
  }
  return true;
}

void failWritesToBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace korvid
