// The identification view's way into the program: korvid-matrix's commands,
// run on the data base files embedded under /data (or a laboratory's matrix
// the page has imported into its own directory), so that every figure the
// page shows is the one the tool prints for the same rows.
#include <emscripten/emscripten.h>

#include <sstream>
#include <string>
#include <vector>

#include "matrix/csv.h"
#include "matrix/matrix_commands.h"

namespace {

// What the last command wrote, kept until the next one for the page to read.
std::string lastOutput;
std::string lastErrors;
std::string lastCells;

// Between the cells of a record, and after each record: control characters,
// which no name of a data base and no figure holds.
constexpr char kCellEnd = '\x1f';
constexpr char kRecordEnd = '\x1e';

}  // namespace

extern "C" {

// Runs the tool on its arguments, one to a line, with `input` as its
// standard input, and returns its exit status; korvidToolOutput() and
// korvidToolErrors() then give what it wrote (UTF-8).
EMSCRIPTEN_KEEPALIVE int korvidRunTool(const char* argumentLines, const char* input) {
  std::vector<std::string> arguments;
  std::istringstream lines(argumentLines);
  for (std::string argument; std::getline(lines, argument);) arguments.push_back(argument);
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  int status = korvid::runMatrixTool(arguments, {in, out, err});
  lastOutput = out.str();
  lastErrors = err.str();
  return status;
}

EMSCRIPTEN_KEEPALIVE const char* korvidToolOutput() { return lastOutput.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* korvidToolErrors() { return lastErrors.c_str(); }

// The last command's CSV output read back as the tool reads CSV, each cell's
// text as it stands in the data (without the apostrophe the tool puts
// before text a spreadsheet would run): the cells of a record each followed
// by U+001F, each record by U+001E.
EMSCRIPTEN_KEEPALIVE const char* korvidToolOutputCells() {
  lastCells.clear();
  for (const korvid::CsvRecord& record : korvid::readCsv(lastOutput)) {
    for (const std::string& field : record.fields) {
      lastCells += korvid::spreadsheetText(field);
      lastCells += kCellEnd;
    }
    lastCells += kRecordEnd;
  }
  return lastCells.c_str();
}

}  // extern "C"
