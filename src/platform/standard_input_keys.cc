/*
 * Tests descriptor 0 with isatty() on each call and hands the caller sole ownership of the
 * matching source.
 */
#include "platform/standard_input_keys.h"

#include <unistd.h>

#include "platform/stream_keys.h"
#include "platform/terminal_keys.h"

namespace korvid {

std::unique_ptr<KeySource> openStandardInputKeys() {
  if (isatty(STDIN_FILENO)) return std::make_unique<TerminalKeys>(STDIN_FILENO);
  return std::make_unique<StreamKeys>(STDIN_FILENO);
}

}  // namespace korvid
