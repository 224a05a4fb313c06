// Keys from a byte stream (standard input redirected from a file or a pipe):
// each byte is a key, CR, LF and CR LF are each one Enter, and escape
// sequences and UTF-8 are decoded as from a terminal. Like scripted keys, it
// hands a key over only when the program waits for one, so a Ctrl+C in the
// stream acts exactly where it stands; when the stream has ended, a wait
// ends with "Input past end of file".
#ifndef KORVID_PLATFORM_STREAM_KEYS_H_
#define KORVID_PLATFORM_STREAM_KEYS_H_

#include "platform/descriptor_keys.h"
#include "platform/key_source.h"

namespace korvid {

class StreamKeys : public KeySource {
 public:
  // Reads `fd` (not closed here).
  explicit StreamKeys(int fd) : reader_(fd, /*lineFeedIsEnter=*/true) {}

  std::optional<KeyPress> nextKey(bool wait) override;

 private:
  DescriptorKeys reader_;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_STREAM_KEYS_H_
