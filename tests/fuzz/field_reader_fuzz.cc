// The data base field reader over arbitrary file bytes. The first 8 bytes
// choose the kind of each read (bit set: integer field), the rest is the
// file. Properties: the only failures are the format's own errors; every
// read that succeeds consumes input, so the reads end; once the file has
// ended it stays ended; texts never hold NUL or Ctrl-Z.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/field_reader.h"
#include "fuzz_check.h"
#include "platform/run_time_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t plan = 0;
  std::size_t planBytes = size < 8 ? size : 8;
  std::memcpy(&plan, data, planBytes);
  std::string file(reinterpret_cast<const char*>(data) + planBytes, size - planBytes);
  writeFuzzFile("FUZZ.DAT", file);

  korvid::DatabaseFieldReader reader(korvid::DataDirectory(fuzzDirectory()), "FUZZ.DAT");
  std::size_t reads = 0;
  bool ended = false;
  for (;;) {
    bool integer = (plan >> (reads % 64)) & 1;
    try {
      if (integer) {
        reader.readIntegerField();
      } else {
        std::string text = reader.readStringField();
        FUZZ_CHECK(text.find('\0') == std::string::npos);
        FUZZ_CHECK(text.find('\x1a') == std::string::npos);
      }
      FUZZ_CHECK(!ended);
    } catch (const korvid::RunTimeError& error) {
      FUZZ_CHECK(isFormatError(error.code()));
      if (error.code() == korvid::ErrorCode::inputPastEndOfFile) {
        if (ended) break;  // a second read after the end fails the same way
        ended = true;
      }
    }
    ++reads;
    FUZZ_CHECK(reads <= file.size() + 2);
  }
  return 0;
}
