// Fixtures for the tests of korvid-matrix: a small group of its own with
// files in a temporary directory, the bundled data base copied into one, and
// a command run with its output captured.
#ifndef KORVID_TESTS_MATRIX_FIXTURE_H_
#define KORVID_TESTS_MATRIX_FIXTURE_H_

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "file_fixture.h"
#include "matrix/group_files.h"
#include "matrix/matrix_commands.h"

namespace korvid {

// Three species and two tests.
inline ToolGroup smallGroup() {
  return {GroupRow{"TSTORG.DAT", "TSTTES.DAT", "TSTIDAT.DAT", 3, 2}, "Group T"};
}

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline ToolRun runCommand(const std::function<int(ToolStreams)>& command,
                          const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  ToolRun run;
  run.status = command({in, out, err});
  run.out = out.str();
  run.err = err.str();
  return run;
}

inline ToolRun runTool(const std::vector<std::string>& arguments, const std::string& input = "") {
  return runCommand([&](ToolStreams streams) { return runMatrixTool(arguments, streams); }, input);
}

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The twelve bundled data base files, copied so that a test may change them.
inline void copyBundledData(const TempDir& dir) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KORVID_SOURCE_DIR) / "data"))
    if (entry.path().extension() == ".DAT")
      std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
}

// The bundled data base with its evidence files, which the tests of the
// matrix tool otherwise leave out.
inline void copyBundledDataWithEvidence(const TempDir& dir) {
  copyBundledData(dir);
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KORVID_SOURCE_DIR) / "data"))
    if (entry.path().extension() == ".TSV")
      std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
}

}  // namespace korvid

#endif  // KORVID_TESTS_MATRIX_FIXTURE_H_
