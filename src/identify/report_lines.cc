/*
 * Writes the shared report lines through the console's formatted and plain text output.
 */
#include "identify/report_lines.h"

#include "console/screen_output.h"

namespace korvid {

void printTestValueLine(Console& console, std::string_view testName, float value, char sign) {
  // The sign is part of the format itself, so only name and value are passed.
  console.printUsing(
      sign == '+' ? "\\  \\_ _ _ _ #.###_ _ _ _ _+" : "\\  \\_ _ _ _ #.###_ _ _ _ _-",
      {testName, value});
}

void printNoneLine(Console& console) {
  console.printSpaces(10);
  console.printText("NONE", Separator::endOfLine);
}

}  // namespace korvid
