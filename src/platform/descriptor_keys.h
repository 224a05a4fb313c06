// Key presses decoded from the bytes of a file descriptor, with the escape
// timeout kept by the clock: the common part of the terminal and the byte
// stream sources.
#ifndef KORVID_PLATFORM_DESCRIPTOR_KEYS_H_
#define KORVID_PLATFORM_DESCRIPTOR_KEYS_H_

#include <chrono>
#include <optional>

#include "platform/key_decoder.h"
#include "platform/key_source.h"

namespace korvid {

class DescriptorKeys {
 public:
  DescriptorKeys(int fd, bool lineFeedIsEnter) : fd_(fd), decoder_(lineFeedIsEnter) {}

  // With wait, blocks until a key is decoded or a signal interrupts the
  // wait (nothing then), and throws "Input past end of file" once the input
  // has ended; without, decodes only what has arrived and never blocks.
  std::optional<KeyPress> next(bool wait);

 private:
  // Reads what the descriptor has; the input ends on end of file or an error.
  void readBytes();
  void endInput();

  int fd_;
  KeyDecoder decoder_;
  bool ended_ = false;
  std::chrono::steady_clock::time_point lastByte_;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_DESCRIPTOR_KEYS_H_
