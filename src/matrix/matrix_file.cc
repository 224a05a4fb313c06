/*
 * Reads a matrix CSV into memory and builds from it the table of percentages that scoring works
 * on. The text is taken whole within a size limit, parsed and checked, and only a matrix that
 * passes is moved into a MatrixFile. BoundedFileBuffer is a separate way to read, block by block,
 * for input not held whole. Its allowance starts at 0, so its reader must call allowMore before
 * the first byte.
 */
#include "matrix/matrix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "matrix/csv.h"
#include "matrix/matrix_commands.h"
#include "platform/visible_text.h"

namespace korvid {

// The first row sets the number of tests, so the rows must be equally long. Indices move from 0 to
// 1: percent[0][0] becomes species 1, test 1.
PercentTable percentTableOf(const std::vector<std::vector<int16_t>>& percent) {
  PercentTable table(static_cast<int>(percent.size()),
                     percent.empty() ? 0 : static_cast<int>(percent.front().size()));
  for (std::size_t s = 0; s < percent.size(); ++s)
    for (std::size_t t = 0; t < percent[s].size(); ++t)
      table.set(static_cast<int>(s + 1), static_cast<int>(t + 1), percent[s][t]);
  return table;
}

std::optional<std::string> outputOverInput(const std::filesystem::path& output,
                                           const std::filesystem::path& input,
                                           std::string_view what) {
  std::error_code error;
  // equivalent compares the files themselves, not their spelling, so "a.csv" and "./a.csv" are the
  // same. With `error` given it does not throw: an output that does not exist yet counts as
  // another file.
  if (output.empty() || !std::filesystem::equivalent(output, input, error)) return std::nullopt;
  return "cannot write " + visiblePath(output) + ": it is " + std::string(what) + " " +
         visiblePath(input) + "; nothing written";
}

std::string wideEncodingFault(const std::string& file, std::string_view encoding) {
  return file + " is " + std::string(encoding) + ", not UTF-8: save it as CSV UTF-8";
}

std::optional<std::string> readCsvFileOrReport(const std::filesystem::path& file,
                                               const CsvFileKind& kind, std::ostream& err) {
  std::string csv;
  const std::string name = visiblePath(file);
  if (std::optional<std::string> fault = readFileBytesUpTo(file, csv, kind.mostBytes, kind.name)) {
    reportFailure(err, "cannot read " + name + ": " + *fault);
    return std::nullopt;
  }
  // Checked before any parsing, so the message names the encoding instead of faults in cells.
  if (std::optional<std::string_view> encoding = wideEncoding(csv)) {
    reportFailure(err, wideEncodingFault(name, *encoding));
    return std::nullopt;
  }
  return csv;
}

// A failed open does not throw: the reason is kept in fault_, and every read then gives end of
// file.
BoundedFileBuffer::BoundedFileBuffer(const std::filesystem::path& file)
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), block_(65536) {
  if (fd_ < 0) fault_ = std::strerror(errno);
}

BoundedFileBuffer::~BoundedFileBuffer() {
  if (fd_ >= 0) ::close(fd_);
}

BoundedFileBuffer::int_type BoundedFileBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0 || fault_) return traits_type::eof();
  // Reaching the allowance is not a fault: after allowMore the next call reads on from the same
  // place.
  if (read_ >= allowed_) {
    stoppedShort_ = true;
    return traits_type::eof();
  }
  // Asking for no more than is still allowed keeps the rest in the file: of 70000 bytes allowed, a
  // full first read takes 65536 and the next at most 4464.
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), allowed_ - read_));
  ssize_t count;
  // A read interrupted by a signal before it got any bytes is tried again, not taken for a fault.
  do count = ::read(fd_, block_.data(), wanted);
  while (count < 0 && errno == EINTR);
  // A count of 0 is the file's end and leaves no fault. A negative one is kept, and later calls
  // stop on it.
  if (count < 0) fault_ = std::strerror(errno);
  if (count <= 0) return traits_type::eof();
  read_ += static_cast<std::uint64_t>(count);
  // Each block overwrites the last, so characters can be put back only within the current one.
  setg(block_.data(), block_.data(), block_.data() + count);
  return traits_type::to_int_type(*gptr());
}

std::unique_ptr<MatrixFile> readMatrixFileOrReport(const std::filesystem::path& file,
                                                   std::ostream& err) {
  const std::string name = visiblePath(file);
  std::optional<std::string> csv = readCsvFileOrReport(file, kMatrixCsvFile, err);
  if (!csv) return nullptr;
  ImportedMatrix imported = parseMatrixCsv(*csv);
  if (!reportCsvFindings(name, imported, err)) {
    reportFailure(err, name + " refused");
    return nullptr;
  }
  return matrixFileOf(file, std::move(imported));
}

std::unique_ptr<MatrixFile> matrixFileOf(const std::filesystem::path& file,
                                         ImportedMatrix&& imported) {
  auto read = std::make_unique<MatrixFile>();
  read->path = file;
  read->label = visiblePath(file);
  read->matrix = std::move(imported.matrix);
  read->notKnown = std::move(imported.notKnown);
  // Made from read->matrix, not from `imported`, whose matrix has been moved out above.
  read->percent = percentTableOf(read->matrix.percent);
  return read;
}

}  // namespace korvid
