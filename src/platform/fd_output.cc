/*
 * Repeats write(2) until the buffer is out, retrying after signals and polling while the
 * descriptor is full.
 */
#include "platform/fd_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace korvid {

bool writeFully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
        continue;
      }
      return false;
    }
    // A partial write leaves the rest: 100 of 256 bytes written means 156 to go.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace korvid
