/*
 * Queues key presses and hands them out from the front in the order they were added.
 */
#include "support/scripted_keys.h"

#include "platform/run_time_error.h"

namespace korvid {

ScriptedKeys& ScriptedKeys::type(std::string_view keys) {
  // The cast keeps bytes above 127 from turning negative where char is signed.
  for (char c : keys) keys_.push_back(characterKey(c == '\n' ? 13 : static_cast<uint8_t>(c)));
  return *this;
}

ScriptedKeys& ScriptedKeys::press(KeyPress key) {
  keys_.push_back(key);
  return *this;
}

std::optional<KeyPress> ScriptedKeys::nextKey(bool wait) {
  if (!wait) return std::nullopt;
  if (keys_.empty()) throw RunTimeError(ErrorCode::inputPastEndOfFile);
  KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace korvid
