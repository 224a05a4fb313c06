// korvid-matrix: the companion tool for a laboratory's own data base and for
// batch identification.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "matrix/matrix_commands.h"
#include "platform/standard_streams.h"
#include "platform/terminal_display.h"
#include "platform/usable_cores.h"

int main(int argc, char** argv) {
  // Output to a closed standard output must fail, to be reported as lost.
  if (!korvid::attachNullToClosedStandardStreams(korvid::NullOutput::failing))
    return korvid::cannotRun(std::cerr, "cannot open /dev/null for a closed standard stream");
  // Output into a pipe whose reader has gone is lost output too.
  korvid::failWritesToBrokenPipes();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Progress beside output on the same screen would break the output's lines.
  bool showsProgress = ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 0;
  korvid::ProgressWidth width = [] { return korvid::terminalSize(STDERR_FILENO).columns; };
  return korvid::runMatrixTool(arguments, {std::cin, std::cout, std::cerr, showsProgress,
                                           std::chrono::steady_clock::now, width,
                                           korvid::usableCores()});
}
