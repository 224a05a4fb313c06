// A console on the virtual display with scripted keys, for tests of any
// screen of the program.
#ifndef KORVID_TESTS_CONSOLE_FIXTURE_H_
#define KORVID_TESTS_CONSOLE_FIXTURE_H_

#include <string>
#include <string_view>
#include <vector>

#include "console/screen_output.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace korvid {

// Whether the console's printer echo is on: an end of line printed now
// reaches the echo. The console's echo sink is `sink` again afterwards.
inline bool echoIsOn(Console& console, PrintFlow* sink = nullptr) {
  struct LineBreaks : PrintFlow {
    int count = 0;
    void character(uint8_t) override {}
    void lineBreak() override { ++count; }
    void typedLine(std::string_view) override {}
  } probe;
  console.setEchoSink(&probe);
  console.endLine();
  console.setEchoSink(sink);
  return probe.count > 0;
}

// The cursor's shape as the display shows it from the next flush on.
inline CursorShape shownCursorShape(Console& console, const VirtualDisplay& display) {
  console.flush();
  return display.cursorShape();
}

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
