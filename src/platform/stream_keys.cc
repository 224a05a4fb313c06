/*
 * Answers a poll with nothing, leaving the stream unread until a wait.
 */
#include "platform/stream_keys.h"

namespace korvid {

std::optional<KeyPress> StreamKeys::nextKey(bool wait) {
  if (!wait) return std::nullopt;
  return reader_.next(true);
}

}  // namespace korvid
