// Comma-separated values as RFC 4180 describes them: records of fields
// separated by commas, fields that hold a comma, a double quote or a line
// break enclosed in double quotes, a double quote inside them doubled.
// Spreadsheets write the line ends as CR LF, LF or CR; all three end a
// record here, and the writer uses CR LF.
#ifndef KORVID_MATRIX_CSV_H_
#define KORVID_MATRIX_CSV_H_

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvid {

struct CsvRecord {
  std::vector<std::string> fields;
  int line = 0;  // the line of the text on which the record starts
  // Why the record is malformed, or empty when it is well formed. A
  // malformed record holds the fields read before the fault.
  std::string error;

  // A line with nothing on it, which the readers of every kind of file pass
  // over: one empty field, well formed.
  bool isEmptyLine() const { return error.empty() && fields.size() == 1 && fields.front().empty(); }
};

// The most a record keeps: the characters of one field (the longest text
// the program holds) and the fields of one record (more than any group's
// tests). What lies beyond is read and counted, not kept, and makes the
// record malformed, so that a line of any length is read in bounded memory.
inline constexpr std::size_t kLongestCsvField = 32767;
inline constexpr std::size_t kMostCsvFields = 256;
// The longest record that CsvReader::nextPart puts in a part: a longer one
// is read by next(), which keeps no more of it than a record holds.
inline constexpr std::size_t kLongestPartRecord = 1 << 16;

// Reads the records of a text one by one; a UTF-8 byte order mark at the
// start of the text is skipped.
class CsvReader {
 public:
  // The text, which must outlive the reader.
  explicit CsvReader(std::string_view text);
  // The text read from the stream as the records are, so that memory does not
  // grow with the number of records. A stream that fails ends the text.
  // `beforeWaiting`, when given, is called whenever the reader is about to
  // wait for input (the stream holds no byte ready): there the answers to
  // the records so far can be finished and flushed to a reader on a pipe,
  // without a write per record while the input keeps up.
  explicit CsvReader(std::istream& in, std::function<void()> beforeWaiting = {});
  // The records of a part of a text that starts at a record's start, as
  // nextPart cuts them, read as the whole text's reader reads them: their
  // lines counted from `firstLine`, nothing taken for a byte order mark.
  static CsvReader ofPart(std::string_view part, int firstLine);

  // The next record, or nothing at the end of the text. A line end at the
  // very end of the text does not start another record. After a malformed
  // record, reading resumes at the start of the next line.
  std::optional<CsvRecord> next();
  // The same into `record`, whose storage is kept: false at the end of the
  // text, the record as it was.
  bool next(CsvRecord& record);

  // How a part that nextPart cuts ends.
  enum class PartEnd {
    full,        // it holds as many records or bytes as it may
    pause,       // the stream holds no byte ready: what was read may be answered
    longRecord,  // the next record is long: next() reads it, keeping only its bounds
    end,         // the text has ended
  };
  // Appends to `part` the text of the records that follow, each whole and
  // unread, for threads of their own to read (ofPart): until the part holds
  // `mostRecords` records or `mostBytes` bytes, until the stream holds no
  // byte ready (once before each wait, with or without a record), before a
  // record of more than kLongestPartRecord bytes, or to the end of the
  // text. Finding where a record ends takes a look at each byte of a line
  // without a double quote; a line with one is read as next() reads it.
  // `records` is set to the records of the part; line() is the first line
  // of the next one.
  PartEnd nextPart(std::string& part, std::size_t mostBytes, std::size_t mostRecords,
                   std::size_t& records);

  // The line on which the next record starts.
  int line() const { return line_; }

  // wideEncoding of the text's first bytes; before the first record.
  std::optional<std::string_view> wideEncoding();

 private:
  CsvReader() = default;

  struct WholeRecord {
    std::size_t bytes;  // through its line end
    int lines;          // the line ends in it
  };
  // The record at the start of `text`, when it stands whole there: when
  // reading it looks at no byte past the text, or the text is all there is.
  static std::optional<WholeRecord> wholeRecordAt(std::string_view text, bool textEnds);

  // Whether `count` more bytes are buffered from the position, reading from
  // the stream as needed.
  bool buffered(std::size_t count);
  bool atEnd() { return !buffered(1); }
  // The byte at the position; only after !atEnd().
  char peek() const { return text_[position_]; }
  bool atLineEnd() { return !atEnd() && (peek() == '\r' || peek() == '\n'); }
  // Consumes a CR LF, LF or CR.
  void consumeLineEnd();
  void skipRestOfLine();
  // Reads a quoted field whose opening quote is at the current position;
  // false (with `error` set) for an unclosed field or text after its quote.
  // `characters` counts the field's characters, kept or not.
  bool readQuotedField(std::string& field, std::size_t& characters, std::string& error);

  void skipByteOrderMark();

  std::istream* source_ = nullptr;
  std::function<void()> beforeWaiting_;
  std::string chunk_;      // what has been read from the stream and not yet consumed
  std::string_view text_;  // the whole text, or chunk_
  std::size_t position_ = 0;
  int line_ = 1;
  std::string unkeptField_;  // a field past the most a record keeps
  bool lookedPastEnd_ = false;  // a byte past the text was asked for
  bool pauseReported_ = false;  // nextPart ended at a pause, and nothing has been read since
};

// "UTF-16" or "UTF-32" for a text in one of them, which the reader cannot
// read: one that starts with its byte order mark, or whose first
// characters are ASCII with NUL bytes beside them (such a text without its
// mark); nothing otherwise.
std::optional<std::string_view> wideEncoding(std::string_view text);

// The whole text's records.
std::vector<CsvRecord> readCsv(std::string_view text);

// A field as written: enclosed in double quotes when it holds a comma, a
// double quote, a line break or a blank at either end (which spreadsheets
// might otherwise trim), its double quotes doubled.
std::string csvField(std::string_view text);

// A cell of text as the tool writes it for a spreadsheet, which would take
// text beginning with =, +, -, @, a tab or a CR for a formula and run it:
// such text gets a leading apostrophe, which spreadsheets read as "this is
// text" and do not show. So does text whose apostrophes stand before such a
// character, so that spreadsheetText takes off exactly what was put on.
// Numbers (a sign, digits, a decimal point and digits) are left as they
// are: a spreadsheet reads them as numbers.
std::string spreadsheetCell(std::string_view text);
// The text of a cell as spreadsheetCell wrote it: the apostrophe it added
// taken off, anything else as it is.
std::string spreadsheetText(std::string_view cell);

// Appends csvField(spreadsheetCell(text)) to a row being built, without
// making either as a string of its own.
void appendCsvCell(std::string& row, std::string_view text);

// The fields made spreadsheet cells, joined by commas, ended by CR LF.
std::string csvRow(const std::vector<std::string>& fields);

}  // namespace korvid

#endif  // KORVID_MATRIX_CSV_H_
