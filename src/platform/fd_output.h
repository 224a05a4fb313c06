// Writing a whole buffer to a file descriptor. Safe to call from a signal
// handler: it only calls write(2) and poll(2).
#ifndef KORVID_PLATFORM_FD_OUTPUT_H_
#define KORVID_PLATFORM_FD_OUTPUT_H_

#include <cstddef>
#include <string_view>

namespace korvid {

// Writes all `size` bytes, going on after partial writes and interrupted
// calls, and waiting when the descriptor is non-blocking and full (a terminal
// shares its open file with standard input, which the keyboard may switch to
// non-blocking). False when the descriptor fails.
bool writeFully(int fd, const char* data, std::size_t size);
inline bool writeFully(int fd, std::string_view bytes) {
  return writeFully(fd, bytes.data(), bytes.size());
}

}  // namespace korvid

#endif  // KORVID_PLATFORM_FD_OUTPUT_H_
