// Sequential reader of one data base file in the data base text format:
// fields separated by commas or line ends, text fields optionally quoted,
// integer fields in the number forms of the format. Read-only; the file is
// open from construction until close() or destruction.
#ifndef KORVID_DATABASE_FIELD_READER_H_
#define KORVID_DATABASE_FIELD_READER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "database/data_directory.h"

namespace korvid {

class DatabaseFieldReader {
 public:
  // Opens the file; "File not found" when it cannot be opened for reading.
  DatabaseFieldReader(const DataDirectory& directory, std::string_view fileName);
  ~DatabaseFieldReader();
  DatabaseFieldReader(const DatabaseFieldReader&) = delete;
  DatabaseFieldReader& operator=(const DatabaseFieldReader&) = delete;

  // "Input past end of file" when no field is left.
  std::string readStringField();
  // Also "Overflow" outside -32768..32767 and "Type mismatch" for a
  // misplaced percent mark.
  int16_t readIntegerField();
  void close();

 private:
  int fd_ = -1;
  std::string buffer_;
  std::size_t position_ = 0;
  bool ended_ = false;
  // (the reader's implementation may add further state)
};

}  // namespace korvid

#endif  // KORVID_DATABASE_FIELD_READER_H_
