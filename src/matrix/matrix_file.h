// A laboratory's own matrix read from a CSV file in place of a group's data
// base (--matrix FILE.csv): any number of species and tests up to
// kLargestMatrixSpecies by kLargestMatrixTests, laid out as export writes a
// group's, and scored with the program's arithmetic all the same.
#ifndef KORVID_MATRIX_MATRIX_FILE_H_
#define KORVID_MATRIX_MATRIX_FILE_H_

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "database/percent_view.h"
#include "matrix/database_text.h"

namespace korvid {

struct ImportedMatrix;

struct MatrixFile {
  std::filesystem::path path;  // as given
  std::string label;           // its name for titles and messages (visiblePath)
  GroupMatrix matrix;          // names in code page 437; percentages with "?" read as 50
  std::vector<std::vector<bool>> notKnown;  // [s - 1][t - 1]: the cell was "?"
  PercentTable percent;
};

// The file read and checked as import checks a group's CSV, but of its own
// size; or nothing, after each fault (with its row and column) and the
// refusal were written to `err`.
std::unique_ptr<MatrixFile> readMatrixFileOrReport(const std::filesystem::path& file,
                                                   std::ostream& err);

// The matrix file of a CSV that parseMatrixCsv read without fault from
// `file`.
std::unique_ptr<MatrixFile> matrixFileOf(const std::filesystem::path& file,
                                         ImportedMatrix&& imported);

// A CSV file read whole: what it is called in messages, and the most bytes
// it may hold, past which it is refused unread, so that a device or a file
// without end (a FIFO fed for ever, /dev/zero) does not take the memory.
struct CsvFileKind {
  std::string_view name;
  std::size_t mostBytes;
};
inline constexpr CsvFileKind kMatrixCsvFile{"matrix file", kLargestMatrixFileBytes};
// A strain file holds one row per strain, and a laboratory has no bound on
// its strains but its memory. 64 MiB holds some 170,000 strains of 150
// tests, each result in its own column, with designations of 20 and
// species names of 60 characters: 34 for each of the 5000 species a matrix
// may have, more than a laboratory types.
inline constexpr CsvFileKind kStrainCsvFile{"strain file", 64 * 1024 * 1024};

// The text of a CSV file, or nothing after saying on `err` why not: it
// cannot be read, is larger than any file of its kind, or is UTF-16 or
// UTF-32, not UTF-8.
std::optional<std::string> readCsvFileOrReport(const std::filesystem::path& file,
                                               const CsvFileKind& kind, std::ostream& err);

// Why a CSV file's text cannot be read by a CSV reader: it is UTF-16 or
// UTF-32 (`encoding`), not UTF-8.
std::string wideEncodingFault(const std::string& file, std::string_view encoding);

// A file's bytes as a stream, read a block at a time as they are needed,
// so that a file of any size is read in bounded memory. It gives no more
// bytes than its reader allows, so that a device or a FIFO without end
// (/dev/zero) stops where its reader expects no more.
class BoundedFileBuffer : public std::streambuf {
 public:
  // The file opened; fault() says why not.
  explicit BoundedFileBuffer(const std::filesystem::path& file);
  ~BoundedFileBuffer() override;
  BoundedFileBuffer(const BoundedFileBuffer&) = delete;
  BoundedFileBuffer& operator=(const BoundedFileBuffer&) = delete;

  // Lets the stream give `more` bytes beyond those it has read so far.
  void allowMore(std::uint64_t more) { allowed_ = read_ + more; }
  // Whether a byte past those allowed was asked for: the stream ended there
  // whether or not the file did.
  bool stoppedShort() const { return stoppedShort_; }
  // Why the file could not be opened or read on, or nothing.
  const std::optional<std::string>& fault() const { return fault_; }

 protected:
  int_type underflow() override;

 private:
  int fd_ = -1;
  std::uint64_t read_ = 0;
  std::uint64_t allowed_ = 0;
  bool stoppedShort_ = false;
  std::optional<std::string> fault_;
  std::vector<char> block_;
};

// Why the output file cannot be written: it is the input (`what`, e.g.
// "the matrix file", at `input`) by whatever name or link, which it would
// replace; nothing when it is another file or none is given.
std::optional<std::string> outputOverInput(const std::filesystem::path& output,
                                           const std::filesystem::path& input,
                                           std::string_view what);

// The table of a matrix's percentages, [s - 1][t - 1].
PercentTable percentTableOf(const std::vector<std::vector<int16_t>>& percent);

}  // namespace korvid

#endif  // KORVID_MATRIX_MATRIX_FILE_H_
