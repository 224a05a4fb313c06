/*
 * Checks errorMessage against a table of code numbers and their texts, including numbers that have
 * no text of their own.
 */
#include "platform/run_time_error.h"

#include <gtest/gtest.h>

namespace korvid {
namespace {

TEST(ErrorMessageTest, EveryCodeOfTheTableHasItsTextAndNoOtherCodeHasOne) {
  // The unprintable cases lie below the listed codes (0, 4, -5), in gaps between them (8 between 7
  // and 9, 70 between 68 and 71) and just above the last (73).
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {5, "Illegal function call"},  {6, "Overflow"},           {7, "Out of memory"},
      {9, "Subscript out of range"}, {13, "Type mismatch"},     {14, "Out of string space"},
      {24, "Device timeout"},        {25, "Device fault"},      {27, "Out of paper"},
      {53, "File not found"},        {57, "Device I/O error"},  {62, "Input past end of file"},
      {68, "Device unavailable"},    {71, "Disk not ready"},    {72, "Disk-media error"},
      {0, "Unprintable error"},      {4, "Unprintable error"},  {8, "Unprintable error"},
      {70, "Unprintable error"},     {73, "Unprintable error"}, {-5, "Unprintable error"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorMessage(c.code), c.message) << c.code;
}

}  // namespace
}  // namespace korvid
