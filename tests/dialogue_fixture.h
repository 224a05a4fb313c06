// A whole machine for dialogue tests: the virtual console, a printer that
// is never wanted, a fixed clock, and a temporary directory with data base
// files of the built-in group sizes.
#ifndef KORVID_TESTS_DIALOGUE_FIXTURE_H_
#define KORVID_TESTS_DIALOGUE_FIXTURE_H_

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "database/group_table.h"
#include "dialogue/main_dialogue.h"
#include "file_fixture.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace korvid {

class FixedClock : public Clock {
 public:
  ClockReading reading{2026, 12, 22, 14, 47, 11, 20};
  ClockReading now() override { return reading; }
};

// A printer without an adapter.
class AbsentPrinter : public PrinterPort {
 public:
  bool adapterPresent() override { return false; }
  uint8_t status() override { return 0; }
  void send(std::string_view) override {}
};

// Writes the three files of a group: species named "Species k", tests
// "TEST t", and percent(s, t) as the matrix.
inline void writeGroupFiles(const std::filesystem::path& dir, OrganismGroup group,
                            const std::function<int(int, int)>& percent) {
  const GroupRow& row = selectGroupRow(group);
  std::ofstream names(dir / std::string(row.nameFile), std::ios::binary);
  for (int s = 1; s <= row.speciesCount; ++s) names << "Species " << s << "\r\n";
  std::ofstream tests(dir / std::string(row.testFile), std::ios::binary);
  for (int t = 1; t <= row.testCount; ++t) tests << "TEST " << t << "\r\n";
  std::ofstream matrix(dir / std::string(row.matrixFile), std::ios::binary);
  for (int s = 1; s <= row.speciesCount; ++s) {
    for (int t = 1; t <= row.testCount; ++t) matrix << (t > 1 ? "," : "") << percent(s, t);
    matrix << "\r\n";
  }
}

struct DialogueMachine {
  TempDir dataDir;
  VirtualDisplay display;
  ScriptedKeys keys;
  AbsentPrinter printer;
  FixedClock clock;
  Machine machine{
      display, keys, printer, clock, DataDirectory(dataDir.path()), ProcessFacts{true, true}};

  // The exit status; the line for standard error is kept in `cause`.
  int run() {
    RunEnd end = runProgram(machine);
    cause = end.cause;
    return end.status;
  }
  std::string cause;
  const std::string& transcript() const { return display.transcript(); }
};

}  // namespace korvid

#endif  // KORVID_TESTS_DIALOGUE_FIXTURE_H_
