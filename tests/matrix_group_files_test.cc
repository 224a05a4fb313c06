// A group's data base files as the tool reads them.
#include "matrix/group_files.h"

#include <gtest/gtest.h>

#include "file_fixture.h"

namespace korvid {
namespace {

TEST(FileLinesTest, CountsLinesEndedByCrLfLfOrCrAlone) {
  TempDir dir;
  dir.write("LINES.DAT", "a\r\nb\nc\rd\r\n");  // lines start at 0, 3, 5 and 7
  FileLines lines(dir.path() / "LINES.DAT");
  struct Case {
    std::size_t offset;
    int line;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2},
               {5, 3}, {6, 3}, {7, 4}, {9, 4}, {10, 4}};  // 10: the end
  for (const Case& c : cases) EXPECT_EQ(lines.lineAt(c.offset), c.line) << "offset " << c.offset;
  EXPECT_EQ(FileLines(dir.path() / "MISSING.DAT").lineAt(0), 1);
}

}  // namespace
}  // namespace korvid
