// A group's data base files as the tool reads them.
#include "matrix/group_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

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
  // A file that cannot be read still gives a usable line number, 1, instead of a failure.
  EXPECT_EQ(FileLines(dir.path() / "MISSING.DAT").lineAt(0), 1);
}

// The whole text has to match: "01" and " 1" are refused although they would convert to 1, and so
// are a part of a code ("CR") and a code with more after it.
TEST(ParseGroupTest, TakesANumberOfTheTableOrAWholeFileCodeInEitherCase) {
  struct Case {
    std::string text;
    std::optional<OrganismGroup> group;
  } cases[] = {
      {"1", 1},
      {"4", 4},
      {"0", std::nullopt},
      {"5", std::nullopt},
      {"01", std::nullopt},
      {" 1", std::nullopt},
      {"", std::nullopt},
      {"SMY", 1},
      {"myc", 2},
      {"Cra", 3},
      {"CRP", 4},
      {"CR", std::nullopt},
      {"CRPX", std::nullopt},
      {"CRPORG.DAT", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseGroup(c.text), c.group) << '"' << c.text << '"';
  EXPECT_EQ(groupChoices(), "1 to 4, or SMY, MYC, CRA, CRP");
}

// The title is the one part of varying width before the files, so each line is checked from both
// ends.
TEST(GroupListingTest, OneLinePerGroupWithItsFilesInOneColumn) {
  std::istringstream listing(groupListing());
  std::string line;
  std::size_t filesColumn = std::string::npos;
  for (OrganismGroup group = 1; group <= kGroupCount; ++group) {
    ASSERT_TRUE(std::getline(listing, line)) << "no line for group " << group;
    const GroupRow& row = selectGroupRow(group);
    std::string start = "  " + std::to_string(group) + "  " + std::string(groupCode(group)) + "  " +
                        std::string(groupTitle(group)) + "  ";
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    std::string files = std::string(row.nameFile) + " " + std::string(row.testFile) + " " +
                        std::string(row.matrixFile);
    // Stops the test on a short line, since the unsigned subtraction below would wrap round.
    ASSERT_GE(line.size(), files.size());
    EXPECT_EQ(line.substr(line.size() - files.size()), files);
    std::size_t column = line.size() - files.size();
    if (group == 1) filesColumn = column;
    EXPECT_EQ(column, filesColumn) << "the files of group " << group << " stand out of line";
    EXPECT_LE(line.size(), 79u) << "wider than the terminal: " << line;
  }
  EXPECT_FALSE(std::getline(listing, line)) << "a line past the last group: " << line;
}

}  // namespace
}  // namespace korvid

namespace korvid {
namespace {

// The tool reads a loaded group's names and tests again after its load; an
// import that puts new files in place meanwhile (by renaming them over the
// old) must not give it the new names beside the loaded matrix.
TEST(ReadLoadedTextFieldsTest, ReadsTheFilesTheLoadReadWhateverIsPutInTheirPlace) {
  TempDir dir;
  const GroupRow group{"TSTORG.DAT", "TSTTES.DAT", "TSTIDAT.DAT", 2, 2};
  dir.write("TSTORG.DAT", "Old 1\r\nOld 2\r\n");
  dir.write("TSTTES.DAT", "Old test 1\r\nOld test 2\r\n");
  dir.write("TSTIDAT.DAT", "10,90\r\n90,10\r\n");
  ReferenceDatabase database;
  loadSilently(DataDirectory(dir.path()), group, database);
  // The new text is written to a file of its own first and then renamed over the name, so the old
  // file is replaced as a whole and not rewritten in place. This has to follow the load, which
  // settles which files count as the loaded ones.
  for (std::string name : {"TSTORG.DAT", "TSTTES.DAT"}) {
    dir.write("new", "New 1\r\nNew 2\r\n");
    std::filesystem::rename(dir.path() / "new", dir.path() / name);
  }
  TextFields names, tests;
  readLoadedTextFields(database, LoadedFile::names, 2, kNameListLines, readSpeciesName, names);
  readLoadedTextFields(database, LoadedFile::tests, 2, kTestFileLines, readAsText, tests);
  EXPECT_EQ(names.fields, (std::vector<std::string>{"Old 1", "Old 2"}));
  EXPECT_EQ(tests.fields, (std::vector<std::string>{"Old test 1", "Old test 2"}));
  // The files by name are the new ones.
  readTextFields(DataDirectory(dir.path()), "TSTORG.DAT", 2, kNameListLines, readSpeciesName,
                 names);
  // The same `names` held the two old entries; exactly two new ones show that a read replaces the
  // fields and does not add to them.
  EXPECT_EQ(names.fields, (std::vector<std::string>{"New 1", "New 2"}));
}

}  // namespace
}  // namespace korvid
