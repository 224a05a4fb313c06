// korvid-matrix: the companion tool for a laboratory's own data base and for
// batch identification.
#include <iostream>
#include <string>
#include <vector>

#include "matrix/matrix_commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return korvid::runMatrixTool(arguments, {std::cin, std::cout, std::cerr});
}
