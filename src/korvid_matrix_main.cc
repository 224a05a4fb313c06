// korvid-matrix: the companion tool for a laboratory's own data base and for
// batch identification.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "matrix/matrix_commands.h"

namespace {

// A closed standard descriptor is held by /dev/null, read-only: output to it
// fails as it would have, and no file the tool opens takes its number (the
// tool's output would otherwise go into a data base file).
void holdClosedStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDONLY);  // the lowest free number: fd
}

}  // namespace

int main(int argc, char** argv) {
  holdClosedStandardDescriptors();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Progress beside output on the same screen would break the output's lines.
  bool showsProgress = ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 0;
  return korvid::runMatrixTool(arguments, {std::cin, std::cout, std::cerr, showsProgress});
}
