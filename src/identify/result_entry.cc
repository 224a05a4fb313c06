#include "identify/result_entry.h"

#include <string>

#include "console/screen_output.h"
#include "dialogue/keyboard.h"
#include "platform/numbering.h"

namespace korvid {
namespace {

// One test per line: the padded name, two blanks and readLine's "? ", so the
// question marks of all tests stand in column W + 3. A wrong value is asked
// again on the line below the message, without the name.
void enterPrompted(Console& console, const ReferenceDatabase& database, TestResults& results) {
  for (int test = 1; test <= database.testCount(); ++test) {
    console.printText(database.testName(test));
    console.printSpaces(2);
    for (;;) {
      std::string value = readTextLine(console, "");
      if (value.size() == 1 && isResultCode(value[0])) {
        results.set(test, value[0]);
        break;
      }
      console.printText("*PLEASE ENTER ONLY A +,-, OR 0(ZERO)*", Separator::endOfLine);
    }
  }
}

// The test names read downwards, test i in column i: W rows of exactly T
// characters, no margin, no spacing.
void printColumnHeads(Console& console, const ReferenceDatabase& database) {
  const int tests = database.testCount();
  for (std::size_t r = 0; r < static_cast<std::size_t>(database.testNameWidth); ++r) {
    std::string row;
    for (int test = 1; test <= tests; ++test) {
      const std::string& name = database.testName(test);
      row += r < name.size() ? name[r] : ' ';
    }
    console.printText(row, Separator::endOfLine);
  }
}

// The whole line must be valid; after either message the heads are printed
// anew, so the user always types under fresh ones.
void enterInColumns(Console& console, const ReferenceDatabase& database, TestResults& results) {
  const int tests = database.testCount();
  for (;;) {
    console.endLine();
    printColumnHeads(console, database);
    std::string line = readRawLine(console, "");
    if (line.size() != static_cast<std::size_t>(tests)) {
      console.endLine();
      console.printText("*PLEASE ENTER EXACTLY");
      console.printInteger(static_cast<int16_t>(tests));
      console.printText("RESULTS*", Separator::endOfLine);
      console.endLine();
      continue;
    }
    bool valid = true;
    for (int test = 1; test <= tests && valid; ++test) {
      char code = numbered(line, test);
      results.set(test, code);
      if (!isResultCode(code)) {
        console.endLine();
        console.printText("*ERROR, PLEASE ENTER EITHER A +, -, OR 0(ZERO)*", Separator::endOfLine);
        console.endLine();
        valid = false;
      }
    }
    if (valid) return;  // the typed line stays current; the report ends it
  }
}

}  // namespace

void enterTestResults(Console& console, const ReferenceDatabase& database, EntryMode mode,
                      TestResults& results) {
  if (mode == EntryMode::columnEntry) {
    enterInColumns(console, database, results);
  } else {
    enterPrompted(console, database, results);
  }
}

}  // namespace korvid
