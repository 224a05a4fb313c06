// korvid-matrix, the companion tool of the program: a group's data base to
// and from CSV, a check of all data base files, the evaluation of a group's
// matrix, and batch identification. It reads the files through the
// program's own loader and scores through the program's own scoring, so
// every figure it prints is the program's.
#ifndef KORVID_MATRIX_MATRIX_COMMANDS_H_
#define KORVID_MATRIX_MATRIX_COMMANDS_H_

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/data_directory.h"
#include "database/group_table.h"
#include "identify/test_results.h"
#include "matrix/database_text.h"
#include "matrix/identification_statistics.h"
#include "matrix/progress_meter.h"
#include "platform/run_time_error.h"

namespace korvid {

// Exit statuses of the tool.
inline constexpr int kToolSuccess = 0;
// The command's own "no": the import refused, the check or the evaluation
// found faults, identification skipped a row.
inline constexpr int kToolFindings = 1;
// The command could not run: wrong arguments, or the data base or the
// input could not be read.
inline constexpr int kToolCannotRun = 2;

// The one way the tool tells of a failure: "korvid-matrix: " and the
// message, as a line of `err`.
void reportFailure(std::ostream& err, std::string_view message);
// reportFailure, then kToolCannotRun for the command to return.
int cannotRun(std::ostream& err, std::string_view message);

// A count and a noun that takes an s in the plural: "1 test", "2 tests",
// "0 tests".
std::string counted(std::size_t count, std::string_view noun);

struct ToolStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // Whether identify shows its progress on `err` (a terminal that `out` does
  // not write to), the clock that times it and the terminal's width.
  bool showsProgress = false;
  ProgressClock clock = std::chrono::steady_clock::now;
  ProgressWidth progressWidth = {};
  // The cores the process may use: identify's threads unless --jobs says.
  int usableCores = 1;
};

// Runs the tool on its arguments (the program name left out) and returns
// its exit status.
int runMatrixTool(const std::vector<std::string>& arguments, ToolStreams streams);

struct ToolGroup;
struct MatrixFile;
struct CountsFile;

int exportGroup(const ToolGroup& group, const DataDirectory& directory, ToolStreams streams);
// A matrix as export writes it: the header row ("species" and the test
// names), then each species' name and percentages, "?" where `notKnown`
// (when given) marks a value not known.
std::string matrixCsv(const GroupMatrix& matrix,
                      const std::vector<std::vector<bool>>* notKnown = nullptr);
int importGroup(const ToolGroup& group, const std::filesystem::path& csvFile,
                const DataDirectory& directory, ToolStreams streams);
// All four groups of the group table.
int checkDatabase(const DataDirectory& directory, ToolStreams streams);
// A matrix file read as --matrix reads it, its faults and warnings as
// findings, and with `countsFile` (when not empty) the counts behind its
// values held against it.
int checkMatrixFile(const std::filesystem::path& matrixFile, const std::string& countsFile,
                    ToolStreams streams);
int evaluateGroup(const ToolGroup& group, const DataDirectory& directory, ToolStreams streams,
                  const VerdictLimits& limits = {});
// The SVG picture of the group's matrix, to `outputFile` or, when that is
// empty, to the output stream.
int plotGroup(const ToolGroup& group, const DataDirectory& directory, const std::string& outputFile,
              ToolStreams streams);
// The verdict of each isolate against `limits`, on `jobs` threads
// (IsolateIdentifier::identifyAll).
int identifyIsolates(const ToolGroup& group, const DataDirectory& directory, ToolStreams streams,
                     const VerdictLimits& limits = {}, int jobs = 1);
// evaluate, plot and identify on a matrix read with --matrix in place of a
// group's data base. With `counts` (read against `file`), evaluate adds
// what the values rest on, and plot says it of each cell.
int evaluateMatrixFile(const MatrixFile& file, ToolStreams streams,
                       const VerdictLimits& limits = {}, const CountsFile* counts = nullptr);
int plotMatrixFile(const MatrixFile& file, const std::string& outputFile, ToolStreams streams,
                   const CountsFile* counts = nullptr);
int identifyAgainstMatrixFile(const MatrixFile& file, ToolStreams streams,
                              const VerdictLimits& limits = {}, int jobs = 1);

// The matrix built from a laboratory's strain records (strain_records.h),
// as a matrix CSV on the output stream; with `countsFile`, the positives
// and the strains tested behind each value written there.
int buildMatrixFromStrains(const std::filesystem::path& strainFile, const std::string& countsFile,
                           ToolStreams streams);
// How well a matrix identifies the strains: the one built from them (by
// leave-one-out and by resubstitution) or, with `matrixFile`, one built
// elsewhere; the strains identified on `jobs` threads at once, every
// figure that of one thread.
struct ValidationOutput {
  bool csv = false;     // CSV in place of the text
  std::string svgFile;  // the confusion picture, when not empty
};
int validateStrains(const std::filesystem::path& strainFile, const std::string& matrixFile,
                    const ValidationOutput& output, const VerdictLimits& limits,
                    ToolStreams streams, int jobs = 1);

// --- Import -----------------------------------------------------------------

// A fault or a warning about one cell (row and column 1-based, as a
// spreadsheet counts them) or, with column 0, about a whole row.
struct CsvFinding {
  int row;
  int column;
  std::string message;
};

// A matrix cell that says the value is not known; the data base files, and
// the scoring, hold it as 50.
inline constexpr std::string_view kNotKnownCell = "?";

struct ImportedMatrix {
  GroupMatrix matrix;
  std::vector<std::vector<bool>> notKnown;  // [s - 1][t - 1]: the cell was "?"
  std::vector<CsvFinding> errors;           // any error: nothing may be written
  std::vector<CsvFinding> warnings;         // written all the same
};

// Reads the CSV of a group's data base (a header row "species" and the test
// names, then one row per species with its percentages, or "?" where not
// known) and checks it against the group's counts and the data base format.
ImportedMatrix parseMatrixCsv(std::string_view csv, const GroupRow& group);
// The same for a matrix of any size up to kLargestMatrixSpecies by
// kLargestMatrixTests, such as --matrix reads.
ImportedMatrix parseMatrixCsv(std::string_view csv);
// How many faults of a CSV file are listed before the rest are only counted.
inline constexpr std::size_t kListedCsvFaults = 50;

// Writes the warnings and faults of a read CSV (at most kListedCsvFaults
// faults, then their count) to `err`, each after the file, its row and its
// column, in the order of the file; true when there is no fault.
bool reportCsvFindings(const std::string& file, const ImportedMatrix& imported, std::ostream& err);
bool reportCsvFindings(const std::string& file, const std::vector<CsvFinding>& warnings,
                       const std::vector<CsvFinding>& errors, std::ostream& err);
// The same of faults of which only the first were kept, and `unkeptErrors`
// more counted.
bool reportCsvFindings(const std::string& file, const std::vector<CsvFinding>& warnings,
                       const std::vector<CsvFinding>& errors, std::size_t unkeptErrors,
                       std::ostream& err);

// --- Evaluation -------------------------------------------------------------

// The identification of one species' median pattern ("+" where P >= 50).
struct SelfIdentification {
  int species = 0;
  std::string pattern;  // one '+' or '-' per test
  // Its rank in the candidate list, shared by equal scores; 0 when it is no
  // candidate.
  int rank = 0;
  float score = 0.0F;    // its score when rank > 0
  int tiedWith = 0;      // another species of the same score, or 0 for none
  int identifiedAs = 0;  // the species of row 1; 0 for an empty list
  float identifiedScore = 0.0F;
  // The verdict on the identification of the pattern as row 1's species, at
  // the limits given.
  Verdict verdict = Verdict::notIdentified;
  std::string failure;  // the report of a run-time error of the scoring

  // Ranked first, and alone there: a tie at rank 1 separates nothing.
  bool firstAlone() const { return failure.empty() && rank == 1 && tiedWith == 0; }
  // Ranked first alone, and acceptably so.
  bool acceptable() const { return firstAlone() && verdict == Verdict::acceptable; }
};

// Two species that no test separates by more than kSeparatingDifference points.
struct InseparablePair {
  int first = 0;
  int second = 0;
  int largestDifference = 0;
  int test = 0;  // the first test with that difference
};

struct MatrixEvaluation {
  std::vector<SelfIdentification> species;
  std::vector<InseparablePair> pairs;
};

// Each species' median pattern identified, and judged at `limits`.
MatrixEvaluation evaluateMatrix(const PercentView& matrix, const VerdictLimits& limits = {});

// --- Batch identification ----------------------------------------------------

// The results of one isolate row: a designation and one "+", "-" or "0" per
// test, or a designation and one field of T such characters. `error` says
// why the row is malformed. `columnOfTest`, when given, holds the field of
// each test (a header's order); otherwise test t is field t.
struct IsolateRow {
  std::string designation;
  TestResults results;
  std::string error;
};
// `leadingColumns` fields stand before the results (the designation alone,
// or a strain record's designation and species).
IsolateRow parseIsolateRow(const std::vector<std::string>& fields, int testCount,
                           std::span<const std::size_t> columnOfTest = {},
                           std::size_t leadingColumns = 1);
// The same into `row`, whose storage is kept.
void parseIsolateRow(const std::vector<std::string>& fields, int testCount,
                     std::span<const std::size_t> columnOfTest, std::size_t leadingColumns,
                     IsolateRow& row);

struct IdentificationBatch;

// The isolates of one group identified one at a time against its data base,
// which is read once: for each, the rows identify writes.
class IsolateIdentifier {
 public:
  explicit IsolateIdentifier(const VerdictLimits& limits = {});
  ~IsolateIdentifier();

  // Reads the group's data base. Why it cannot be scored (identify's message
  // of a data base it cannot run on), or nothing.
  std::optional<std::string> load(const ToolGroup& group, const DataDirectory& directory);
  // Identifies against a laboratory's matrix file, which must outlive the
  // identifier.
  void take(const MatrixFile& file);
  // The group's count of tests, once loaded.
  int testCount() const;
  // Appends the CSV rows of one isolate: one per candidate, best first, or
  // one with its designation alone, each with its statistics. Throws
  // RunTimeError, having appended nothing.
  void writeRows(const IsolateRow& isolate, std::string& rows);
  // What identify reports of a run-time error that ended writeRows.
  std::string describe(const RunTimeError& error) const;
  // identify's whole batch: the isolates of the input, their rows on the
  // output, blocks of isolates identified on `jobs` threads at once (1: on
  // the calling thread alone) and written in input order, as one thread
  // writes them. Returns identify's status.
  int identifyAll(ToolStreams streams, int jobs = 1);

 private:
  std::unique_ptr<IdentificationBatch> batch_;
};

// identify's report of a row it skips, without the tool's name: "line N:
// why; row skipped".
std::string skippedRow(int line, std::string_view why);

}  // namespace korvid

#endif  // KORVID_MATRIX_MATRIX_COMMANDS_H_
