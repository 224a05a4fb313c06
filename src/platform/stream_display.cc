#include "platform/stream_display.h"

#include "platform/fd_output.h"

namespace korvid {

void StreamDisplay::flush() {
  if (transcript_.text().empty()) return;
  writeFully(fd_, transcript_.take());
}

}  // namespace korvid
