#include "database/data_directory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "file_fixture.h"

namespace korvid {
namespace {

TEST(DataDirectoryTest, FindsTheUpperCaseNameFirstThenTheNameInAnyCase) {
  struct Case {
    std::vector<std::string> files;
    std::optional<std::string> found;  // for SMYORG.DAT
  } cases[] = {
      {{"SMYORG.DAT"}, "SMYORG.DAT"},
      {{"smyorg.dat"}, "smyorg.dat"},
      {{"SmyOrg.Dat"}, "SmyOrg.Dat"},
      {{"smyorg.dat", "SMYORG.DAT"}, "SMYORG.DAT"},
      {{"smyorg.dat", "Smyorg.dat"}, "Smyorg.dat"},  // first in byte order
      {{"SMYORG.DAT.BAK", "XSMYORG.DAT", "SMYTES.DAT"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& name : c.files) dir.write(name, "x\r\n");
    std::optional<std::filesystem::path> found = DataDirectory(dir.path()).find("SMYORG.DAT");
    ASSERT_EQ(found.has_value(), c.found.has_value()) << testing::PrintToString(c.files);
    if (found) {
      EXPECT_EQ(*found, dir.path() / *c.found);
    }
  }
}

// A path names a file of the directory when a file made there would be found
// as a group file, an evidence file, the import record or an import's
// temporary, when a link leads there, or when it is one of the files the
// directory holds under another name.
TEST(DataDirectoryTest, OwnsItsFilesInAnyCaseExistingOrNotThroughLinks) {
  TempDir dir, elsewhere;
  dir.write("crporg.dat", "x\r\n");
  dir.write("notes.txt", "x\r\n");
  dir.write("CRPEVID.TSV", "x\r\n");
  std::filesystem::create_hard_link(dir.path() / "crporg.dat", elsewhere.path() / "copy.txt");
  std::filesystem::create_hard_link(dir.path() / "CRPEVID.TSV", elsewhere.path() / "evid.txt");
  std::filesystem::create_symlink(dir.path() / "MYCIDAT.DAT", elsewhere.path() / "to-missing");
  std::filesystem::create_symlink("to-missing", elsewhere.path() / "to-link");
  std::filesystem::create_symlink(dir.path() / ".korvid-import", elsewhere.path() / "to-record");
  std::filesystem::create_symlink("loop", elsewhere.path() / "loop");
  const DataDirectory directory(dir.path());
  struct Case {
    std::filesystem::path path;
    bool names;
  } cases[] = {
      {dir.path() / "crporg.dat", true},
      {dir.path() / "CRPORG.DAT", true},   // upper case is found first
      {dir.path() / "MycIdat.Dat", true},  // missing: made, it would be found
      {dir.path() / "." / "SMYTES.DAT", true},
      {elsewhere.path() / "copy.txt", true},
      {dir.path() / "notes.txt", false},
      {dir.path() / "CRPORG.DAT.BAK", false},
      {elsewhere.path() / "CRPORG.DAT", false},  // another directory
      {dir.path() / "absent" / "CRPORG.DAT", false},
      {dir.path() / "SMYEVID.TSV", true},
      {dir.path() / "crpevid.tsv", true},
      {elsewhere.path() / "evid.txt", true},
      {dir.path() / ".korvid-import", true},
      {dir.path() / ".KORVID-IMPORT", true},
      {dir.path() / ".CRPORG.DAT.new-1-1", true},
      {dir.path() / ".crpidat.dat.new-12345-2", true},
      {dir.path() / "..korvid-import.new-7-1", true},
      {dir.path() / ".CRPORG.DAT.new-1", false},
      {dir.path() / ".CRPORG.DAT.new-x-1", false},
      {dir.path() / ".notes.txt.new-1-1", false},
      {elsewhere.path() / "to-missing", true},  // a write would make MYCIDAT.DAT
      {elsewhere.path() / "to-link", true},
      {elsewhere.path() / "to-record", true},
      {elsewhere.path() / "loop", false},
  };
  for (const Case& c : cases) EXPECT_EQ(directory.ownsFile(c.path), c.names) << c.path;
}

TEST(SameNameIgnoringCaseTest, OnlyTheLettersAToZFold) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"MYCORG.DAT", "mycorg.dat", true},
      {"MycOrg.Dat", "MYCORG.DAT", true},
      {"", "", true},
      {"MYCORG.DAT", "MYCORG.DA", false},
      {"A", "B", false},
      {"[", "{", false},        // 0x5B and 0x7B differ as letters do, but are no letters
      {"\xC4", "\xE4", false},  // A and a umlaut in Latin-1: bytes beyond ASCII stay as they are
      {"@", "`", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sameNameIgnoringCase(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(DataDirectoryTest, AMissingDirectoryHoldsNothing) {
  TempDir dir;
  EXPECT_FALSE(DataDirectory(dir.path() / "absent").find("SMYORG.DAT"));
}

TEST(DataDirectoryTest, AtStartTheCurrentDirectoryIsUsedWhenItHoldsAnyGroupFile) {
  TempDir current, installed;
  installed.write("SMYORG.DAT", "x\r\n");
  EXPECT_EQ(DataDirectory::atStart(current.path(), installed.path()).path(), installed.path());

  current.write("notes.txt", "x\r\n");
  current.write("SMYEVID.TSV",
                "x\n");  // the evidence beside the data is none of the program's files
  EXPECT_EQ(DataDirectory::atStart(current.path(), installed.path()).path(), installed.path());

  current.write("crpidat.dat", "x\r\n");  // one file of group 4, in lower case
  EXPECT_EQ(DataDirectory::atStart(current.path(), installed.path()).path(), current.path());
}

TEST(DataDirectoryTest, AtStartWithoutAnInstalledDirectoryTheCurrentOneIsUsed) {
  TempDir current;
  std::filesystem::path installed = current.path() / "share" / "korvid";
  EXPECT_EQ(DataDirectory::atStart(current.path(), installed).path(), current.path());
}

}  // namespace
}  // namespace korvid
