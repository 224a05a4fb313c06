// Batch identification: the isolates of a CSV file scored as the program
// scores one isolate, the candidates written as CSV.
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "database/field_reader.h"
#include "identify/identification_rules.h"
#include "identify/scoring.h"
#include "matrix/csv.h"
#include "matrix/database_text.h"
#include "matrix/decimal_text.h"
#include "matrix/group_files.h"
#include "matrix/identification_statistics.h"
#include "matrix/matrix_commands.h"
#include "matrix/matrix_file.h"
#include "matrix/ordered_jobs.h"
#include "matrix/progress_meter.h"
#include "platform/cp437.h"
#include "platform/number_field.h"
#include "platform/numbering.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

std::string resultFault(std::string_view text) { return quotedCell(text) + " is not +, - or 0"; }

// The columns of the first row that name one of the group's tests, as the
// export writes them: such a row is a header.
bool namesATest(const std::vector<std::string>& fields, const std::vector<std::string>& utf8Tests) {
  for (std::size_t c = 1; c < fields.size(); ++c)
    if (std::find(utf8Tests.begin(), utf8Tests.end(), spreadsheetText(fields[c])) !=
        utf8Tests.end())
      return true;
  return false;
}

// The column of each test that a header names, or why the header does not
// name each test of the group once: the columns may stand in any order (a
// spreadsheet may have moved them), but a row read by the wrong column
// would be scored against the wrong tests.
std::string headerColumns(const std::vector<std::string>& fields,
                          const std::vector<std::string>& utf8Tests,
                          std::vector<std::size_t>& columnOfTest) {
  std::size_t tests = utf8Tests.size();
  if (fields.size() != tests + 1)
    return "the header has " + std::to_string(fields.size()) + " columns, not " +
           std::to_string(tests + 1);
  columnOfTest.assign(tests, 0);
  for (std::size_t c = 1; c < fields.size(); ++c) {
    std::string name = spreadsheetText(fields[c]);
    std::size_t test = 0;
    while (test < tests && (utf8Tests[test] != name || columnOfTest[test] != 0)) ++test;
    if (test < tests) {
      columnOfTest[test] = c;
      continue;
    }
    auto named = std::find(utf8Tests.begin(), utf8Tests.end(), name);
    if (named == utf8Tests.end())
      return "column " + std::to_string(c + 1) + ", " + quotedCell(name) +
             ", names no test of the group";
    return "columns " + std::to_string(columnOfTest[named - utf8Tests.begin()] + 1) + " and " +
           std::to_string(c + 1) + " both name " + quotedCell(name);
  }
  return "";
}

std::string columnsText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " column" : " columns");
}

// The conflicting tests' cell text, into `text`.
void writeConflicts(const std::vector<ConflictingTest>& conflicts,
                    const std::vector<std::string>& utf8Tests, std::string& text) {
  text.clear();
  for (const ConflictingTest& conflict : conflicts) {
    if (!text.empty()) text += "; ";
    // Name, value, sign: the order of the report's conflicting-result lines.
    text += numbered(utf8Tests, conflict.test);
    text += ' ';
    appendNumberField(text, conflict.value, 1, 3);
    text += ' ';
    text += conflict.result;
  }
}

}  // namespace

IsolateRow parseIsolateRow(const std::vector<std::string>& fields, int testCount,
                           std::span<const std::size_t> columnOfTest, std::size_t leadingColumns) {
  IsolateRow row;
  parseIsolateRow(fields, testCount, columnOfTest, leadingColumns, row);
  return row;
}

void parseIsolateRow(const std::vector<std::string>& fields, int testCount,
                     std::span<const std::size_t> columnOfTest, std::size_t leadingColumns,
                     IsolateRow& row) {
  row.results.clear(testCount);
  row.error.clear();
  std::size_t tests = static_cast<std::size_t>(testCount);
  row.designation = spreadsheetText(fields.front());  // written back as it was read
  if (fields.size() == tests + leadingColumns) {
    for (std::size_t t = 1; t <= tests; ++t) {
      std::size_t column = columnOfTest.empty() ? t + leadingColumns - 1 : columnOfTest[t - 1];
      const std::string& cell = fields[column];
      if (cell.size() != 1 || !isResultCode(cell[0])) {
        row.error = "column " + std::to_string(column + 1) + ": " + resultFault(cell);
        return;
      }
      row.results.set(static_cast<int>(t), cell[0]);
    }
    return;
  }
  auto columnName = [&] { return "column " + std::to_string(leadingColumns + 1); };
  if (fields.size() == leadingColumns + 1) {
    const std::string& column = fields[leadingColumns];
    if (column.size() != tests) {
      row.error = columnName() + " holds " + std::to_string(column.size()) + " characters; the " +
                  (leadingColumns == 1 ? "group" : "header") + " has " + std::to_string(tests) +
                  " tests";
      return;
    }
    for (std::size_t t = 1; t <= tests; ++t) {
      if (!isResultCode(column[t - 1])) {
        row.error = columnName() + ", character " + std::to_string(t) + ": " +
                    resultFault(column.substr(t - 1, 1));
        return;
      }
      row.results.set(static_cast<int>(t), column[t - 1]);
    }
    return;
  }
  const std::string leading = leadingColumns == 1 ? "a designation" : "a strain, its species";
  row.error = columnsText(fields.size()) + "; a row holds " + leading + " and " +
              std::to_string(tests) + " results, or " + leading + " and one column of " +
              std::to_string(tests) + " results";
}

namespace {

// The group's species names, read once for the whole batch and kept as the
// cells that identify writes (UTF-8, made spreadsheet cells): the tool,
// unlike the program, may hold them. A name the file does not give fails as
// its lookup from the start of the file would have, with the error that
// the reading stopped on, at the lookup's lines.
class BatchNames {
 public:
  void read(const ReferenceDatabase& database) {
    try {
      std::optional<DatabaseFieldReader> reader;
      {
        StatementLine statement(kDiagnosisLookup.open);
        openLoadedFile(reader, database, LoadedFile::names);
      }
      StatementLine statement(kDiagnosisLookup.read);
      std::string name;
      while (names_.size() < static_cast<std::size_t>(database.speciesCount())) {
        readSpeciesName(*reader, name);
        names_.emplace_back();
        appendCsvCell(names_.back(), cp437ToUtf8(name));
      }
    } catch (const RunTimeError& error) {
      stoppedBy_ = error;
    }
  }

  // Names known beforehand, as a matrix file gives them (code page 437).
  void take(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      names_.emplace_back();
      appendCsvCell(names_.back(), cp437ToUtf8(name));
    }
  }

  // Species 1..N; past the names read, the error they stopped on.
  const std::string& cellOf(int16_t species) const {
    if (species >= 1 && static_cast<std::size_t>(species) <= names_.size()) {
      return numbered(names_, species);
    }
    throw stoppedBy_.value();
  }

 private:
  std::vector<std::string> names_;
  std::optional<RunTimeError> stoppedBy_;
};

}  // namespace

// What one thread identifies isolates in, kept from isolate to isolate.
struct IsolateWorkspace {
  CandidateList candidates;
  SpeciesScores scores;
  StatisticsCells statistics;
  std::vector<ConflictingTest> conflicts;
  std::string cell;
  CsvRecord record;    // the record being read
  IsolateRow isolate;  // the row being identified
};

// What every isolate of a batch is identified against, read only while the
// isolates are, by any number of threads; and the working space of the one
// thread that writeRows uses.
struct IdentificationBatch {
  explicit IdentificationBatch(const VerdictLimits& verdictLimits) : limits(verdictLimits) {}

  VerdictLimits limits;
  // The matrix the rows are scored against, and the loaded group it views
  // when the batch is of a data base.
  PercentView matrix;
  std::unique_ptr<ReferenceDatabase> database;
  std::vector<std::string> utf8Tests;
  BatchNames names;
  IsolateWorkspace workspace;
  // The report of a run-time error that ends a row's identification.
  std::function<std::string(const RunTimeError&)> describeFailure;
};

namespace {

// Appends the CSV rows of one isolate: one per candidate, best first, or
// one with its designation alone, each with its statistics. Throws
// RunTimeError, having appended nothing.
void writeIsolateRows(const IdentificationBatch& batch, IsolateWorkspace& work,
                      const IsolateRow& isolate, std::string& rows) {
  const PercentView& matrix = batch.matrix;
  CandidateList& candidates = work.candidates;
  const std::size_t start = rows.size();
  auto endRow = [&](int rank) {
    fillStatisticsCells(matrix, isolate.results, candidates, work.scores.normalised(), rank,
                        batch.limits, batch.utf8Tests, work.statistics);
    for (const StatisticsColumn& column : kStatisticsColumns) {
      rows += ',';
      if (column.plain)
        rows += work.statistics.*column.cell;
      else
        appendCsvCell(rows, work.statistics.*column.cell);
    }
    rows += "\r\n";
  };
  try {
    scoreSpecies(matrix, isolate.results.codes(), candidates, work.scores);
    if (candidates.count == 0) {
      appendCsvCell(rows, isolate.designation);
      rows += ",,,,,";
      return endRow(0);
    }
    // The designation, up to a text's length, is written once per
    // candidate but made a cell once.
    appendCsvCell(rows, isolate.designation);
    const std::size_t designationLength = rows.size() - start;
    for (int rank = 1; rank <= candidates.count; ++rank) {
      const int16_t species = candidates.species(rank);
      if (rank > 1) rows.append(rows, start, designationLength);
      rows += ',';
      appendWhole(rows, rank);
      rows += ',';
      appendWhole(rows, species);
      rows += ',';
      rows += batch.names.cellOf(species);
      rows += ',';
      appendNumberField(rows, candidates.score(rank), 1, 3);
      rows += ',';
      if (rank == 1) {
        findConflictingTests(matrix, isolate.results, species, work.conflicts);
        writeConflicts(work.conflicts, batch.utf8Tests, work.cell);
        appendCsvCell(rows, work.cell);
      }
      endRow(rank);
    }
  } catch (const RunTimeError&) {
    rows.resize(start);
    throw;
  }
}

// A part of the input that one thread identifies, and what it made of it:
// the rows of its isolates in input order, and the records skipped, each
// where it stands among them.
struct RowBlock {
  // Whole records as the input holds them (CsvReader::nextPart), or one
  // record that the reading thread read itself.
  std::string text;
  int firstLine = 0;
  std::optional<CsvRecord> record;
  bool flushAfter = false;  // the input paused after it

  struct Skip {
    int line;
    std::size_t recordsBefore;  // of the block's records
    std::size_t rowsBefore;     // bytes of `rows`
    std::string malformed;      // why the row cannot be read as an isolate
    std::optional<RunTimeError> failure;  // or what ended its identification
  };
  std::size_t records = 0;
  std::string rows;
  std::vector<Skip> skips;
};

// The most a block holds while the input flows: enough that a thread's
// block outweighs the handing over many times, few enough that the blocks
// in flight take little memory.
constexpr std::size_t kBlockRecords = 512;
constexpr std::size_t kBlockBytes = 1 << 15;

// Identifies one record of the block: an isolate's rows, a row skipped, or
// nothing for an empty line.
void identifyRecord(const IdentificationBatch& batch, std::span<const std::size_t> columnOfTest,
                    IsolateWorkspace& work, const CsvRecord& record, RowBlock& block) {
  auto skip = [&](std::string malformed, std::optional<RunTimeError> failure) {
    block.skips.push_back(
        {record.line, block.records, block.rows.size(), std::move(malformed), std::move(failure)});
  };
  if (!record.error.empty()) {
    skip(record.error, std::nullopt);
  } else if (record.fields.size() != 1 || !record.fields.front().empty()) {  // not empty
    IsolateRow& isolate = work.isolate;
    parseIsolateRow(record.fields, batch.matrix.testCount, columnOfTest, 1, isolate);
    if (!isolate.error.empty()) {
      skip(isolate.error, std::nullopt);
    } else {
      try {
        writeIsolateRows(batch, work, isolate, block.rows);
      } catch (const RunTimeError& error) {
        skip({}, error);
      }
    }
  }
  ++block.records;
}

// Reads and identifies the records of the block, as the threads do: the
// reading thread only cuts the input into blocks.
void identifyBlock(const IdentificationBatch& batch, std::span<const std::size_t> columnOfTest,
                   IsolateWorkspace& work, RowBlock& block) {
  block.records = 0;
  block.rows.clear();
  block.skips.clear();
  if (block.record) return identifyRecord(batch, columnOfTest, work, *block.record, block);
  CsvReader reader = CsvReader::ofPart(block.text, block.firstLine);
  while (reader.next(work.record)) identifyRecord(batch, columnOfTest, work, work.record, block);
}

// The batch of isolates on standard input identified against the batch's
// matrix, blocks of rows on `jobs` threads at once.
int identifyBatch(IdentificationBatch& batch, ToolStreams streams, int jobs) {
  const int testCount = batch.matrix.testCount;
  // The input is looked at before anything is written: a batch that cannot
  // be read as the group's rows gets no output at all.
  CsvReader reader(streams.in);
  if (std::optional<std::string_view> encoding = reader.wideEncoding())
    return cannotRun(streams.err, "the input is " + std::string(*encoding) +
                                      ", not UTF-8: save it as CSV UTF-8");
  std::optional<CsvRecord> record = reader.next();
  std::vector<std::size_t> columnOfTest;
  const std::vector<std::string>& utf8Tests = batch.utf8Tests;
  bool header = record && record->error.empty() && namesATest(record->fields, utf8Tests);
  if (header) {
    std::string fault = headerColumns(record->fields, utf8Tests, columnOfTest);
    if (!fault.empty())
      return cannotRun(streams.err, "line " + std::to_string(record->line) + ": " + fault +
                                        "; a header names the designation and each of the " +
                                        std::to_string(testCount) +
                                        " tests once, in any order; nothing identified");
  }

  std::vector<std::string> headings{"designation", "rank",  "species number",
                                    "species",     "score", "conflicting tests"};
  for (const StatisticsColumn& column : kStatisticsColumns) headings.emplace_back(column.heading);
  streams.out << csvRow(headings);
  ProgressMeter progress(streams.err, streams.showsProgress, streams.clock, streams.progressWidth);
  if (header) progress.rowDone();
  bool skipped = false;
  // A block's answers, in input order: the rows of each isolate, and the
  // report of each row skipped where it stands among them.
  auto writeAnswers = [&](const RowBlock& block) {
    std::size_t rowsFrom = 0;
    std::size_t recordsFrom = 0;
    for (const RowBlock::Skip& skip : block.skips) {
      streams.out.write(block.rows.data() + rowsFrom,
                        static_cast<std::streamsize>(skip.rowsBefore - rowsFrom));
      progress.rowsDone(static_cast<long long>(skip.recordsBefore - recordsFrom));
      progress.clear();
      reportFailure(streams.err, skippedRow(skip.line, skip.failure
                                                           ? batch.describeFailure(*skip.failure)
                                                           : skip.malformed));
      skipped = true;
      progress.rowDone();
      rowsFrom = skip.rowsBefore;
      recordsFrom = skip.recordsBefore + 1;
    }
    streams.out.write(block.rows.data() + rowsFrom,
                      static_cast<std::streamsize>(block.rows.size() - rowsFrom));
    progress.rowsDone(static_cast<long long>(block.records - recordsFrom));
    if (block.flushAfter) streams.out.flush();
  };

  // Two blocks a thread: one it identifies, one waiting for it while the
  // oldest is written. Memory stays bounded by the jobs, not the input. The
  // blocks and each thread's working space outlive the threads, which may
  // still be identifying a block when the batch ends in an exception.
  std::vector<RowBlock> blocks(2 * static_cast<std::size_t>(jobs));
  ThreadSpaces<IsolateWorkspace> workspaces(jobs);
  // One job identifies on the reading thread; more, each on a thread of its
  // own, the thread that ends the oldest block writing it.
  OrderedJobs threads(
      jobs == 1 ? 0 : jobs, blocks.size(),
      [&](std::size_t slot, int worker) {
        identifyBlock(batch, columnOfTest, workspaces.of(worker), blocks[slot]);
      },
      [&](std::size_t slot) { writeAnswers(blocks[slot]); });
  auto nextBlock = [&]() -> RowBlock& {
    RowBlock& block = blocks[threads.nextSlot()];
    block.text.clear();
    block.record.reset();
    block.flushAfter = false;
    return block;
  };
  auto submitRecord = [&](CsvRecord record) {
    RowBlock& block = nextBlock();
    block.firstLine = record.line;
    block.record = std::move(record);
    threads.submit();
  };
  if (record && !header) submitRecord(std::move(*record));
  for (;;) {
    RowBlock& block = nextBlock();
    block.firstLine = reader.line();
    std::size_t records = 0;
    const CsvReader::PartEnd end = reader.nextPart(block.text, kBlockBytes, kBlockRecords, records);
    // Input that pauses ends a block, whose answers are flushed once
    // written: every row read is answered without waiting for more input.
    block.flushAfter = end == CsvReader::PartEnd::pause || end == CsvReader::PartEnd::longRecord;
    if (records > 0 || block.flushAfter) threads.submit();
    if (end == CsvReader::PartEnd::longRecord) {
      if (std::optional<CsvRecord> longRecord = reader.next()) submitRecord(std::move(*longRecord));
    }
    if (end == CsvReader::PartEnd::end) break;
  }
  threads.finish();
  progress.finish();
  streams.out.flush();
  return skipped ? kToolFindings : kToolSuccess;
}

}  // namespace

IsolateIdentifier::IsolateIdentifier(const VerdictLimits& limits)
    : batch_(std::make_unique<IdentificationBatch>(limits)) {}

IsolateIdentifier::~IsolateIdentifier() = default;

std::optional<std::string> IsolateIdentifier::load(const ToolGroup& group,
                                                   const DataDirectory& directory) {
  const GroupRow& row = group.row;
  IdentificationBatch& batch = *batch_;
  batch.database = std::make_unique<ReferenceDatabase>();
  try {
    loadSilently(directory, row, *batch.database);
    TextFields testNames;
    readLoadedTextFields(*batch.database, LoadedFile::tests, row.testCount, kTestFileLines,
                         readAsText, testNames);
    for (const std::string& name : testNames.fields) batch.utf8Tests.push_back(cp437ToUtf8(name));
    batch.names.read(*batch.database);
  } catch (const RunTimeError& error) {
    return describeFailure(directory, error);
  }
  if (std::optional<std::string> why = unscorableMatrix(group, *batch.database)) return why;
  batch.matrix = batch.database->percentView();
  batch.describeFailure = [directory](const RunTimeError& error) {
    return describeFailure(directory, error);
  };
  return std::nullopt;
}

int IsolateIdentifier::testCount() const { return batch_->matrix.testCount; }

void IsolateIdentifier::writeRows(const IsolateRow& isolate, std::string& rows) {
  writeIsolateRows(*batch_, batch_->workspace, isolate, rows);
}

std::string IsolateIdentifier::describe(const RunTimeError& error) const {
  return batch_->describeFailure(error);
}

std::string skippedRow(int line, std::string_view why) {
  return "line " + std::to_string(line) + ": " + std::string(why) + "; row skipped";
}

void IsolateIdentifier::take(const MatrixFile& file) {
  IdentificationBatch& batch = *batch_;
  batch.matrix = file.percent.view();
  for (const std::string& name : file.matrix.testNames)
    batch.utf8Tests.push_back(cp437ToUtf8(name));
  batch.names.take(file.matrix.speciesNames);
  batch.describeFailure = [](const RunTimeError& error) { return errorReport(error); };
}

int IsolateIdentifier::identifyAll(ToolStreams streams, int jobs) {
  return identifyBatch(*batch_, streams, jobs);
}

int identifyIsolates(const ToolGroup& group, const DataDirectory& directory, ToolStreams streams,
                     const VerdictLimits& limits, int jobs) {
  IsolateIdentifier identifier(limits);
  if (std::optional<std::string> why = identifier.load(group, directory))
    return cannotRun(streams.err, *why);
  return identifier.identifyAll(streams, jobs);
}

int identifyAgainstMatrixFile(const MatrixFile& file, ToolStreams streams,
                              const VerdictLimits& limits, int jobs) {
  IsolateIdentifier identifier(limits);
  identifier.take(file);
  return identifier.identifyAll(streams, jobs);
}

}  // namespace korvid
