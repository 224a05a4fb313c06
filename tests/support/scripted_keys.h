// Key presses prepared by a test. Like a byte stream, it hands a key over
// only when the program waits for one; when the script is used up, a wait
// ends with "Input past end of file".
#ifndef KORVID_TESTS_SUPPORT_SCRIPTED_KEYS_H_
#define KORVID_TESTS_SUPPORT_SCRIPTED_KEYS_H_

#include <deque>
#include <string_view>

#include "platform/key_source.h"

namespace korvid {

class ScriptedKeys : public KeySource {
 public:
  // Each byte one key with that character; '\n' is Enter (13).
  ScriptedKeys& type(std::string_view keys);
  ScriptedKeys& press(KeyPress key);
  ScriptedKeys& pressScan(uint8_t scanCode) { return press(scanKey(scanCode)); }

  std::optional<KeyPress> nextKey(bool wait) override;
  std::size_t remaining() const { return keys_.size(); }

 private:
  std::deque<KeyPress> keys_;
};

}  // namespace korvid

#endif  // KORVID_TESTS_SUPPORT_SCRIPTED_KEYS_H_
