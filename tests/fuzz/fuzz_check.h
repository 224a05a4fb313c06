// What the fuzz targets share: a failed property aborts the run with a
// message, which libFuzzer reports as a crash and keeps the input.
#ifndef KORVID_TESTS_FUZZ_FUZZ_CHECK_H_
#define KORVID_TESTS_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

#endif  // KORVID_TESTS_FUZZ_FUZZ_CHECK_H_
