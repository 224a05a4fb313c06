/*
 * Writes the collected transcript to the descriptor and keeps the errno of the first failure only.
 */
#include "platform/stream_display.h"

#include <cerrno>

#include "platform/fd_output.h"

namespace korvid {

void StreamDisplay::flush() {
  if (transcript_.text().empty()) return;
  if (!writeFully(fd_, transcript_.take()) && outputError_ == 0) outputError_ = errno;
}

}  // namespace korvid
