// A console on the virtual display with scripted keys, for tests of any
// screen of the program.
#ifndef KORVID_TESTS_CONSOLE_FIXTURE_H_
#define KORVID_TESTS_CONSOLE_FIXTURE_H_

#include <string>
#include <vector>

#include "console/screen_output.h"
#include "platform/scripted_keys.h"
#include "platform/virtual_display.h"

namespace korvid {

struct VirtualConsole {
  VirtualDisplay display;
  ScriptedKeys keys;
  Console console{display, keys};

  std::string row(int r) const { return display.trimmedRow(r); }
  // The cursor as (row, column) of the console.
  std::pair<int, int> cursor() const { return {console.cursorRow(), console.cursorColumn()}; }
};

}  // namespace korvid

#endif  // KORVID_TESTS_CONSOLE_FIXTURE_H_
