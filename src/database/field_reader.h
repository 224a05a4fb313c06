// Sequential reader of one data base file in the data base text format:
// fields separated by commas or line ends, text fields optionally quoted,
// integer fields in the number forms of the format. Read-only; the file is
// open from construction until close() or destruction, and is read in small
// blocks as the fields are taken.
#ifndef KORVID_DATABASE_FIELD_READER_H_
#define KORVID_DATABASE_FIELD_READER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/data_directory.h"

namespace korvid {

class DatabaseFieldReader {
 public:
  // Opens the file; "File not found" when it cannot be opened for reading
  // (missing, not a regular file, not readable).
  DatabaseFieldReader(const DataDirectory& directory, std::string_view fileName);
  ~DatabaseFieldReader();
  DatabaseFieldReader(const DatabaseFieldReader&) = delete;
  DatabaseFieldReader& operator=(const DatabaseFieldReader&) = delete;

  // "Input past end of file" when no field is left; "Device I/O error" when
  // the file cannot be read.
  std::string readStringField();
  // Also "Overflow" outside -32768..32767 and "Type mismatch" for a
  // misplaced percent mark.
  int16_t readIntegerField();
  // After close, no field is left.
  void close();

 private:
  static constexpr int kEnd = -1;
  static constexpr std::size_t kBlockSize = 512;

  // The next byte of the file (NUL bytes passed over, Ctrl-Z the end), or
  // kEnd; peek leaves it in place, take consumes it.
  int peek();
  int take();
  void skipBlanks();
  void failAtEnd();  // "Input past end of file" when nothing is left
  // After a field: one comma, or a CR with one LF directly after it.
  void consumeSeparator();

  int fd_ = -1;
  std::array<char, kBlockSize> buffer_{};
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace korvid

#endif  // KORVID_DATABASE_FIELD_READER_H_
