// What the fuzz targets share: a failed property aborts the run with a
// message, which libFuzzer reports as a crash and keeps the input; a
// directory of the run's own for the files a target reads; the errors of a
// data base file.
#ifndef KORVID_TESTS_FUZZ_FUZZ_CHECK_H_
#define KORVID_TESTS_FUZZ_FUZZ_CHECK_H_

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/run_time_error.h"

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

// A new directory under /tmp, made at the first call and removed with its
// files when the run ends.
inline const std::filesystem::path& fuzzDirectory() {
  // Never destroyed, so that the removal at exit still finds it.
  static const std::filesystem::path* directory = [] {
    char pattern[] = "/tmp/korvid-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern) != nullptr);
    auto* path = new std::filesystem::path(pattern);
    std::atexit([] { std::filesystem::remove_all(fuzzDirectory()); });
    return path;
  }();
  return *directory;
}

// Replaces the file `name` of fuzzDirectory() with exactly these bytes.
inline void writeFuzzFile(std::string_view name, std::string_view bytes) {
  std::ofstream out(fuzzDirectory() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

// The errors that reading a data base file can end with.
inline bool isFormatError(korvid::ErrorCode code) {
  using korvid::ErrorCode;
  return code == ErrorCode::inputPastEndOfFile || code == ErrorCode::overflow ||
         code == ErrorCode::typeMismatch;
}

#endif  // KORVID_TESTS_FUZZ_FUZZ_CHECK_H_
