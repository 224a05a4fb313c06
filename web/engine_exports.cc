// The identification view's way into the program: korvid-matrix's commands
// and identify's rows, on the data base files embedded under /data or on a
// laboratory's matrix file the page was given, so that every figure the
// page shows is the one the tool prints for the same rows.
#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/csv.h"
#include "matrix/group_files.h"
#include "matrix/matrix_commands.h"
#include "matrix/matrix_file.h"
#include "platform/run_time_error.h"

namespace {

// What the last command wrote, kept until the next one for the page to read.
std::string lastOutput;
std::string lastErrors;
std::string lastCells;

// Between the cells of a record, and after each record: control characters,
// which no name of a data base and no figure holds.
constexpr char kCellEnd = '\x1f';
constexpr char kRecordEnd = '\x1e';

// What the view identifies against, read once when the view chooses it, so
// that a change of a result is answered without reading it again: a
// group's data base, or a laboratory's matrix file.
struct Chosen {
  std::unique_ptr<korvid::MatrixFile> file;  // the matrix file, which the identifier reads
  korvid::IsolateIdentifier identifier;
};
std::unique_ptr<Chosen> chosen;

// The tool's report of a failure, as identify writes it on standard error.
std::string toolReport(std::string_view message) {
  std::ostringstream err;
  korvid::reportFailure(err, message);
  return err.str();
}

}  // namespace

extern "C" {

// Runs the tool on its arguments, one to a line, with nothing on its
// standard input, and returns its exit status; korvidToolOutputCells() and
// korvidToolErrors() then give what it wrote (UTF-8).
EMSCRIPTEN_KEEPALIVE int korvidRunTool(const char* argumentLines) {
  std::vector<std::string> arguments;
  std::istringstream lines(argumentLines);
  for (std::string argument; std::getline(lines, argument);) arguments.push_back(argument);
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  int status = korvid::runMatrixTool(arguments, {in, out, err});
  lastOutput = out.str();
  lastErrors = err.str();
  return status;
}

// Reads the data base of group 1..4 in `directory` for korvidIdentify.
// Returns identify's status for a data base it cannot run on (2, with its
// message in korvidToolErrors()) or 0.
EMSCRIPTEN_KEEPALIVE int korvidChooseGroup(int group, const char* directory) {
  lastOutput.clear();
  lastErrors.clear();
  chosen = std::make_unique<Chosen>();
  if (std::optional<std::string> why =
          chosen->identifier.load(korvid::builtInGroup(group), korvid::DataDirectory(directory))) {
    chosen.reset();
    lastErrors = toolReport(*why);
    return korvid::kToolCannotRun;
  }
  return korvid::kToolSuccess;
}

// Reads a laboratory's matrix file for korvidIdentify, as identify --matrix
// reads it: the tool's warnings and refusal in korvidToolErrors(), its
// status for a file it refuses (2) or 0; the matrix itself as export writes
// it in korvidToolOutputCells().
EMSCRIPTEN_KEEPALIVE int korvidChooseMatrixFile(const char* path) {
  lastOutput.clear();
  std::ostringstream err;
  std::unique_ptr<korvid::MatrixFile> file = korvid::readMatrixFileOrReport(path, err);
  lastErrors = err.str();
  chosen.reset();
  if (!file) return korvid::kToolCannotRun;
  chosen = std::make_unique<Chosen>();
  chosen->file = std::move(file);
  chosen->identifier.take(*chosen->file);
  lastOutput = korvid::matrixCsv(chosen->file->matrix, &chosen->file->notKnown);
  return korvid::kToolSuccess;
}

// The rows korvid-matrix identify writes for an isolate of the chosen
// group whose results are `results` (one field of T characters), without
// identify's header row, in korvidToolOutputCells(); or, for results it would
// skip, its status (1) and message, as for the first row of its input.
EMSCRIPTEN_KEEPALIVE int korvidIdentify(const char* results) {
  lastOutput.clear();
  lastErrors.clear();
  if (!chosen) return korvid::kToolCannotRun;
  korvid::IsolateRow isolate =
      korvid::parseIsolateRow({"isolate", results}, chosen->identifier.testCount());
  if (!isolate.error.empty()) {
    lastErrors = toolReport(korvid::skippedRow(1, isolate.error));
    return korvid::kToolFindings;
  }
  try {
    chosen->identifier.writeRows(isolate, lastOutput);
  } catch (const korvid::RunTimeError& error) {
    lastErrors = toolReport(korvid::skippedRow(1, chosen->identifier.describe(error)));
    return korvid::kToolFindings;
  }
  return korvid::kToolSuccess;
}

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
