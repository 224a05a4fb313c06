// Sequential reader of one data base file in the data base text format:
// fields separated by commas or line ends, text fields optionally quoted,
// integer fields in the number forms of the format. Read-only; the file is
// open from construction until close() or destruction, and is read in blocks
// as the fields are taken.
#ifndef KORVID_DATABASE_FIELD_READER_H_
#define KORVID_DATABASE_FIELD_READER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "database/data_directory.h"
#include "database/held_file.h"
#include "platform/run_time_error.h"

namespace korvid {

// Ctrl-Z: where it stands, a data base file ends.
inline constexpr unsigned char kFileEndMark = 0x1A;
// The longest text the program can hold (its length is a 16-bit integer).
inline constexpr std::size_t kLongestText = 32767;

// Every error it raises names its file.
class DatabaseFieldReader {
 public:
  // Opens the file; "File not found" when it cannot be opened for reading
  // (missing, not a regular file, not readable). `betweenBlocks`, when
  // given, is called before every block is read (every 16 KB), also in the
  // middle of a field: the program looks at the keyboard there, so that a
  // break or a pause acts during a long read. What it throws ends the read.
  DatabaseFieldReader(const DataDirectory& directory, std::string_view fileName,
                      std::function<void()> betweenBlocks = {});
  // Reads a held file from its start; the file stays held (and open) after
  // the reader.
  explicit DatabaseFieldReader(std::shared_ptr<const HeldFile> file,
                               std::function<void()> betweenBlocks = {});
  ~DatabaseFieldReader();
  DatabaseFieldReader(const DatabaseFieldReader&) = delete;
  DatabaseFieldReader& operator=(const DatabaseFieldReader&) = delete;

  // "Input past end of file" when no field is left; "Device I/O error" when
  // the file cannot be read. A field whose text is longer than kLongestText
  // is read no further than one character past it: its first kLongestText
  // + 1 characters are returned, for the caller to refuse, and nothing after
  // them is read (no field is left).
  std::string readStringField();
  // The same into `into`, whose storage is used again: reading many fields
  // into one string allocates only for the longest.
  void readStringField(std::string& into);
  // Also "Overflow" outside -32768..32767 and "Type mismatch" for a
  // misplaced percent mark.
  int16_t readIntegerField();
  // After close, no field is left.
  void close();
  // The open file, held for reads after this reader's (which start again
  // at its start); "Device I/O error" when it cannot be held.
  std::shared_ptr<const HeldFile> hold() const;
  // The file's name as its errors give it.
  const std::string& fileName() const { return fileName_; }

  // Where the field last read, or failing to be read, starts: its byte
  // offset in the file (where the file ends, for "Input past end of file").
  std::size_t fieldOffset() const { return fieldOffset_; }
  // The text of the integer field last read, or failing to be read, without
  // the blanks, tabs and line ends that it drops.
  const std::string& integerText() const { return integerText_; }

 private:
  static constexpr int kEnd = -1;
  // A name file of the largest group (12 KB) comes in one read.
  static constexpr std::size_t kBlockSize = 16384;

  // The next byte of the file (NUL bytes passed over, Ctrl-Z the end), or
  // kEnd; peek leaves it in place, take consumes it. An ordinary byte of the
  // block is at hand; the rest (a NUL, Ctrl-Z, the end of the block) is
  // nextByte's.
  int peek() {
    if (position_ < filled_) {
      const auto c = static_cast<unsigned char>(buffer_[position_]);
      if (c != 0 && c != kFileEndMark) return c;
    }
    return nextByte();
  }
  int take() {
    const int c = peek();
    if (c != kEnd) ++position_;
    return c;
  }
  int nextByte();
  // Appends the bytes from the read position up to the first that ends a
  // run (one of `runEnds`, a NUL, Ctrl-Z) or the end of the block, in one
  // step.
  void appendRun(std::string& text, std::string_view runEnds);
  void skipBlanks();
  void failAtEnd();  // "Input past end of file" when nothing is left
  // After a field: one comma, or a CR with one LF directly after it.
  void consumeSeparator();
  // Ends the read of a field that is too long: `text` holds kLongestText + 1
  // characters and the file is read no further.
  void cutTooLong(std::string& text);

  [[noreturn]] void fail(ErrorCode code) const;

  std::string fileName_;
  int fd_ = -1;                           // opened by name, or -1
  std::shared_ptr<const HeldFile> held_;  // or read at offsets from the load's
  std::function<void()> betweenBlocks_;
  std::array<char, kBlockSize> buffer_{};
  std::size_t blockOffset_ = 0;  // in the file, of the block's first byte
  std::size_t fieldOffset_ = 0;
  std::string integerText_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace korvid

#endif  // KORVID_DATABASE_FIELD_READER_H_
