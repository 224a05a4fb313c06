// A socket pair that keeps the boundaries of writes, so a test sees each
// write(2) of a display as one message.
#ifndef KORVID_TESTS_DISPLAY_CHANNEL_H_
#define KORVID_TESTS_DISPLAY_CHANNEL_H_

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace korvid {

class DisplayChannel {
 public:
  DisplayChannel() {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_) != 0) ADD_FAILURE() << "socketpair failed";
  }
  ~DisplayChannel() {
    close(fds_[0]);
    close(fds_[1]);
  }
  DisplayChannel(const DisplayChannel&) = delete;
  DisplayChannel& operator=(const DisplayChannel&) = delete;

  // The descriptor a display writes to.
  int writeEnd() const { return fds_[1]; }
  // The writes made since the last call, one string each.
  std::vector<std::string> takeWrites() {
    std::vector<std::string> writes;
    std::string buffer(1 << 20, '\0');
    for (;;) {
      ssize_t size = recv(fds_[0], buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (size < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) ADD_FAILURE() << "recv failed";
        return writes;
      }
      writes.emplace_back(buffer.data(), static_cast<std::size_t>(size));
    }
  }
  // Everything written since the last call.
  std::string takeBytes() {
    std::string bytes;
    for (const std::string& write : takeWrites()) bytes += write;
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace korvid

#endif  // KORVID_TESTS_DISPLAY_CHANNEL_H_
