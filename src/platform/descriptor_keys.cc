/*
 * Turns bytes polled from a descriptor into key presses. next() hands out decoded keys before it
 * polls again, and readBytes() feeds the decoder and stamps lastByte_, from which the escape
 * timeout runs. ended_ is never reset, but keys still queued are delivered before the end is
 * reported.
 */
#include "platform/descriptor_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/run_time_error.h"

namespace korvid {

std::optional<KeyPress> DescriptorKeys::next(bool wait) {
  using Clock = std::chrono::steady_clock;
  constexpr auto escapeTimeout = std::chrono::milliseconds(kEscapeTimeoutMs);
  for (;;) {
    if (auto key = decoder_.take()) return key;
    if (ended_) {
      if (wait) throw RunTimeError(ErrorCode::inputPastEndOfFile);
      return std::nullopt;
    }
    // While the decoder holds the start of a sequence, wait no longer than
    // the rest of the escape timeout.
    int timeoutMs = wait ? -1 : 0;
    if (decoder_.holding()) {
      auto left =
          std::chrono::ceil<std::chrono::milliseconds>(lastByte_ + escapeTimeout - Clock::now());
      // The time left is rounded up so that poll does not wake just short of the timeout, and held
      // at 0 or more because a negative value would wait without limit.
      timeoutMs = wait ? static_cast<int>(std::max<long long>(left.count(), 0)) : 0;
    }
    pollfd request{fd_, POLLIN, 0};
    int ready = ::poll(&request, 1, timeoutMs);
    if (ready > 0) {
      readBytes();
    } else if (ready == 0 || errno == EINTR) {
      if (decoder_.holding() && Clock::now() - lastByte_ >= escapeTimeout) {
        decoder_.expire();
      } else if (!wait || ready < 0) {
        return std::nullopt;  // nothing now, or a signal came first
      }
    } else {
      endInput();
    }
  }
}

void DescriptorKeys::readBytes() {
  uint8_t buffer[256];
  ssize_t count = ::read(fd_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    endInput();
    return;
  }
  lastByte_ = std::chrono::steady_clock::now();
  for (ssize_t i = 0; i < count; ++i) decoder_.feed(buffer[i]);
}

void DescriptorKeys::endInput() {
  ended_ = true;
  decoder_.expire();
}

}  // namespace korvid
