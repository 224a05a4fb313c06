#include "database/reference_database.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

#include "console/fatal_error.h"
#include "console_fixture.h"
#include "database/field_reader.h"
#include "file_fixture.h"

namespace korvid {
namespace {

// A group of 3 species and 2 tests, test names of 7 and 11 characters.
constexpr GroupRow kSmallGroup{"TSTORG.DAT", "TSTTES.DAT", "TSTIDAT.DAT", 3, 2};
constexpr std::string_view kLoadingMessage = "*ONE MOMENT, LOADING DATA BASES*";
// One inner vector per species, one element per test. The file's 12.5 and 13.5 appear here as 12
// and 14, since a half goes to the even neighbour.
const std::vector<std::vector<int16_t>> kSmallMatrix{{85, 0}, {100, 5}, {12, 14}};

// An undamaged set of files for kSmallGroup. The directory member exists before the constructor
// body writes into it, and a test may replace a file afterwards as long as it does so before the
// load.
struct SmallGroupFiles {
  TempDir dir;
  SmallGroupFiles() {
    dir.write(kSmallGroup.nameFile, "");  // opened by the load, never read
    // Five names more than the group has, and values after the last one
    // needed that would not read as numbers: none of them is read.
    dir.write(kSmallGroup.testFile, "GELATIN\r\nNITRATE RED\r\nX\r\nX\r\nX\r\nX\r\nX\r\n");
    // Values run species by species: 85 and 0 for the first, 100 and 5 for the second, 12.5 and
    // 13.5 for the third. With 3 * 2 = 6 values needed, reading has to stop before 40000, which
    // would overflow, and 12.5%, which would be a type mismatch.
    dir.write(kSmallGroup.matrixFile, "85\r\n0\r\n100\r\n5\r\n12.5\r\n13.5\r\n40000\r\n12.5%\r\n");
  }
  DataDirectory directory() const { return DataDirectory(dir.path()); }
};

// Builds a file of count one-field lines; a count of 0 gives an empty text.
std::string repeatedLines(int count, std::string_view field) {
  std::string lines;
  for (int i = 0; i < count; ++i) (lines += field) += "\r\n";
  return lines;
}

// Copies the used part of the matrix into nested vectors so that a whole load can be compared at
// once. Species and tests are numbered from 1 in the database but from 0 in the copy.
std::vector<std::vector<int16_t>> matrixOf(const ReferenceDatabase& database) {
  std::vector<std::vector<int16_t>> rows;
  for (int s = 1; s <= database.speciesCount(); ++s) {
    rows.emplace_back();
    for (int t = 1; t <= database.testCount(); ++t)
      rows.back().push_back(database.percent.at(s, t));
  }
  return rows;
}

TEST(LoadReferenceDatabaseTest, LoadsPaddedTestNamesAndTheMatrixAfterTheLoadingMessage) {
  SmallGroupFiles files;
  VirtualConsole vc;
  // This text has no line end, so the cursor is still on row 1 when the load starts. The load must
  // finish that row and leave row 2 empty before its message on row 3.
  vc.console.printText("CHOOSE A GROUP ");
  ReferenceDatabase database;
  loadReferenceDatabase(vc.console, files.directory(), kSmallGroup, database);

  EXPECT_EQ(vc.row(1), "CHOOSE A GROUP");
  EXPECT_EQ(vc.row(2), "");
  EXPECT_EQ(vc.row(3), kLoadingMessage);
  EXPECT_EQ(vc.cursor(), std::make_pair(4, 1));

  EXPECT_EQ(database.speciesCount(), 3);
  EXPECT_EQ(database.testCount(), 2);
  EXPECT_EQ(database.directory.path(), files.dir.path());
  // The width is that of the longest name, NITRATE RED with 11 characters; GELATIN has 7 and is
  // filled up with 4 blanks.
  EXPECT_EQ(database.testNameWidth, 11);
  EXPECT_EQ(database.testName(1), "GELATIN    ");
  EXPECT_EQ(database.testName(2), "NITRATE RED");
  EXPECT_EQ(matrixOf(database), kSmallMatrix);
}

// The load announces itself once its three files are open and before it
// reads any of them, at the loading message's line; a file missing is not
// announced, a value that fails is.
TEST(LoadReferenceDatabaseTest, AnnouncesTheLoadBetweenOpeningAndReading) {
  // The value x fails during reading, after the announcement, so it still counts one; a missing
  // matrix file fails at the opening and counts none.
  struct Case {
    const char* matrix;  // nullptr: no matrix file
    int announcements;
  } cases[] = {{"85,0,100,5,12,14", 1}, {nullptr, 0}, {"85,x", 1}};
  for (const Case& c : cases) {
    SmallGroupFiles files;
    if (c.matrix == nullptr)
      std::filesystem::remove(files.dir.path() / kSmallGroup.matrixFile);
    else
      files.dir.write(kSmallGroup.matrixFile, c.matrix);
    ReferenceDatabase database;
    // A width no load can produce. If the callback still sees it, the test names have not been
    // measured yet.
    database.testNameWidth = -1;
    int announcements = 0;
    auto announce = [&] {
      ++announcements;
      EXPECT_EQ(StatementLine::current(), 500);
      EXPECT_EQ(database.testNameWidth, -1) << "test names read before the announcement";
    };
    // Two of the three cases throw. The error is dropped because the number of announcements is
    // what matters here, and it must hold whether or not the load succeeds.
    try {
      loadReferenceDatabase(files.directory(), kSmallGroup, database, announce);
    } catch (const RunTimeError&) {
    }
    EXPECT_EQ(announcements, c.announcements) << (c.matrix ? c.matrix : "no matrix file");
  }
}

TEST(LoadReferenceDatabaseTest, EveryLayoutOfTheMatrixFileGivesTheSameMatrix) {
  // All four hold the same six values. In the third the end of the file ends the 14, in the fourth
  // Ctrl-Z does; the 99 behind it would be a seventh value.
  const char* layouts[] = {
      "85\r\n0\r\n100\r\n5\r\n12\r\n14\r\n",  // one value per line
      "85,0\r\n100,5\r\n12,14\r\n",           // one line per species
      "85 0 100\r\n5    12\r\n14",            // blanks on any number of lines
      "85 , 0,100 ,5,12,14\x1A,99",           // blanks around commas, Ctrl-Z at the end
  };
  for (const char* layout : layouts) {
    SmallGroupFiles files;
    files.dir.write(kSmallGroup.matrixFile, layout);
    VirtualConsole vc;
    ReferenceDatabase database;
    loadReferenceDatabase(vc.console, files.directory(), kSmallGroup, database);
    EXPECT_EQ(matrixOf(database), kSmallMatrix) << layout;
  }
}

TEST(LoadReferenceDatabaseTest, QuotesKeepTheBlanksAroundATestName) {
  SmallGroupFiles files;
  // Unquoted, GELATIN loses the blanks on both sides and is then padded on the right. Quoted,
  // NITRATE keeps 2 + 7 + 2 = 11 characters, which also sets the width.
  files.dir.write(kSmallGroup.testFile, "  GELATIN  ,\"  NITRATE  \"\r\n");
  VirtualConsole vc;
  ReferenceDatabase database;
  loadReferenceDatabase(vc.console, files.directory(), kSmallGroup, database);
  EXPECT_EQ(database.testName(1), "GELATIN    ");
  EXPECT_EQ(database.testName(2), "  NITRATE  ");
}

TEST(LoadReferenceDatabaseTest, LoadingAgainReadsTheFilesAgain) {
  SmallGroupFiles files;
  VirtualConsole vc;
  ReferenceDatabase database;
  loadReferenceDatabase(vc.console, files.directory(), kSmallGroup, database);
  // The same database object is loaded twice with shorter names the second time, so a width left
  // over from the first load would show as 11 instead of 2.
  files.dir.write(kSmallGroup.testFile, "A\r\nBB\r\n");
  files.dir.write(kSmallGroup.matrixFile, "1,2,3,4,5,6");
  loadReferenceDatabase(vc.console, files.directory(), kSmallGroup, database);
  EXPECT_EQ(database.testNameWidth, 2);
  EXPECT_EQ(database.testName(1), "A ");
  EXPECT_EQ(matrixOf(database), (std::vector<std::vector<int16_t>>{{1, 2}, {3, 4}, {5, 6}}));
}

TEST(LoadReferenceDatabaseTest, FailuresNameTheLineAndTheFileOfTheFailingStatement) {
  struct Case {
    const char* fault;
    std::function<void(const TempDir&)> damage;
    GroupRow group;
    ErrorCode code;
    int line;
    std::string_view file;  // the file the statement reads, or empty
    bool messageShown;
  } cases[] = {
      {"no name file",
       [](const TempDir& d) { std::filesystem::remove(d.path() / kSmallGroup.nameFile); },
       kSmallGroup, ErrorCode::fileNotFound, 470, kSmallGroup.nameFile, false},
      {"no test file",
       [](const TempDir& d) { std::filesystem::remove(d.path() / kSmallGroup.testFile); },
       kSmallGroup, ErrorCode::fileNotFound, 480, kSmallGroup.testFile, false},
      {"no matrix file",
       [](const TempDir& d) { std::filesystem::remove(d.path() / kSmallGroup.matrixFile); },
       kSmallGroup, ErrorCode::fileNotFound, 490, kSmallGroup.matrixFile, false},
      {"one test name short",
       [](const TempDir& d) { d.write(kSmallGroup.testFile, "GELATIN\r\n"); }, kSmallGroup,
       ErrorCode::inputPastEndOfFile, 513, kSmallGroup.testFile, true},
      {"one matrix value short",
       [](const TempDir& d) { d.write(kSmallGroup.matrixFile, "1,2,3,4,5"); }, kSmallGroup,
       ErrorCode::inputPastEndOfFile, 530, kSmallGroup.matrixFile, true},
      {"a value that does not fit",
       [](const TempDir& d) { d.write(kSmallGroup.matrixFile, "1,2,3,40000,5,6"); }, kSmallGroup,
       ErrorCode::overflow, 530, kSmallGroup.matrixFile, true},
      {"a misplaced percent mark",
       [](const TempDir& d) { d.write(kSmallGroup.matrixFile, "1,2,12.5%,4,5,6"); }, kSmallGroup,
       ErrorCode::typeMismatch, 530, kSmallGroup.matrixFile, true},
      {"a test name too long for the 16-bit width",
       [](const TempDir& d) {
         d.write(kSmallGroup.testFile, std::string(40000, 'X') + "\r\nNITRATE\r\n");
       },
       kSmallGroup, ErrorCode::overflow, 515, kSmallGroup.testFile, true},
      {"more tests than names can be held",
       [](const TempDir& d) { d.write(kSmallGroup.testFile, repeatedLines(30, "TEST")); },
       GroupRow{kSmallGroup.nameFile, kSmallGroup.testFile, kSmallGroup.matrixFile, 1, 24},
       ErrorCode::subscriptOutOfRange, 513, kSmallGroup.testFile, true},
      {"more species than the matrix holds",
       [](const TempDir& d) { d.write(kSmallGroup.matrixFile, repeatedLines(470, "7")); },
       GroupRow{kSmallGroup.nameFile, kSmallGroup.testFile, kSmallGroup.matrixFile, 464, 1},
       ErrorCode::subscriptOutOfRange, 530, kSmallGroup.matrixFile, true},
  };
  for (const Case& c : cases) {
    SmallGroupFiles files;
    c.damage(files.dir);
    VirtualConsole vc;
    ReferenceDatabase database;
    std::ptrdiff_t descriptorsBefore = openDescriptorCount();
    try {
      loadReferenceDatabase(vc.console, files.directory(), c.group, database);
      ADD_FAILURE() << c.fault << ": loaded";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.code(), c.code) << c.fault << ": " << error.what();
      EXPECT_EQ(error.lineNumber(), c.line) << c.fault;
      EXPECT_EQ(error.file(), c.file) << c.fault;
    }
    EXPECT_EQ(vc.display.transcript().find(kLoadingMessage) != std::string::npos, c.messageShown)
        << c.fault;
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore) << c.fault << ": a file was left open";
  }
}

// Keys a user presses while the program is busy: pressed once the program
// has looked at the keyboard with `shownFirst` on the display, each then
// there at once, without a wait for it.
class KeysPressedWhileBusy : public KeySource {
 public:
  KeysPressedWhileBusy(const VirtualDisplay& display, std::string_view shownFirst,
                       std::deque<KeyPress> keys)
      : display_(display), shownFirst_(shownFirst), keys_(std::move(keys)) {}
  // The argument is ignored and the call never blocks, so a paused console has to keep asking.
  // With the message shown, the first look finds nothing and sets pressed_, the second gets the
  // first key and the third the next one.
  std::optional<KeyPress> nextKey(bool) override {
    if (keys_.empty() || display_.transcript().find(shownFirst_) == std::string::npos)
      return std::nullopt;
    if (!pressed_) {
      pressed_ = true;  // while the program looked, the keys went down
      return std::nullopt;
    }
    // Copied before pop_front, which destroys the element.
    KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::size_t remaining() const { return keys_.size(); }

 private:
  // Held by reference, so the display must outlive this key source.
  const VirtualDisplay& display_;
  std::string shownFirst_;
  std::deque<KeyPress> keys_;
  bool pressed_ = false;
};

// The console looks at the keyboard between the blocks of a long load (here
// a megabyte of NUL bytes before the values): a break ends it there, a pause
// holds it until the next key.
TEST(LoadReferenceDatabaseTest, ABreakOrAPauseActsDuringALongLoad) {
  constexpr KeyPress kCtrlBreak = characterKey(3), kCtrlNumLock = characterKey(19);
  struct Case {
    const char* keys;
    std::deque<KeyPress> pressed;
    bool breaks;
  } cases[] = {
      {"Ctrl+Break", {kCtrlBreak}, true},
      {"Ctrl+NumLock, then a key", {kCtrlNumLock, characterKey('x')}, false},
  };
  for (const Case& c : cases) {
    SmallGroupFiles files;
    // The sized constructor is needed because a literal would end at its first NUL. The 1048576
    // NUL bytes must not count as values: the paused case still expects the usual matrix.
    files.dir.write(kSmallGroup.matrixFile, std::string(1 << 20, '\0') + "85,0,100,5,12,14\r\n");
    VirtualDisplay display;
    // Waiting for the loading message keeps the keys back until the load has begun reading, so a
    // break cannot take effect earlier.
    KeysPressedWhileBusy keys(display, kLoadingMessage, c.pressed);
    Console console(display, keys);
    ReferenceDatabase database;
    if (c.breaks) {
      EXPECT_THROW(loadReferenceDatabase(console, files.directory(), kSmallGroup, database),
                   BreakRequest)
          << c.keys;
    } else {
      loadReferenceDatabase(console, files.directory(), kSmallGroup, database);
      EXPECT_EQ(matrixOf(database), kSmallMatrix) << c.keys;
    }
    // Zero shows that the break was taken, and in the pause case that the key ending the pause was
    // taken as well.
    EXPECT_EQ(keys.remaining(), 0u) << c.keys << ": taken during the load";
  }
}

// The load holds the name and test files, which the group's later reads go
// through, and no other; a second load holds its own instead, and the files
// are closed with the loaded group.
TEST(LoadReferenceDatabaseTest, OnlyTheNameAndTestFilesStayOpenWhileTheGroupIsLoaded) {
  SmallGroupFiles files;
  VirtualConsole vc;
  std::ptrdiff_t descriptorsBefore = openDescriptorCount();
  {
    ReferenceDatabase database;
    loadReferenceDatabase(vc.console, files.directory(), kSmallGroup, database);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore + 2);
    loadReferenceDatabase(vc.console, files.directory(), kSmallGroup, database);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore + 2);
  }
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

}  // namespace
}  // namespace korvid

namespace korvid {
namespace {

// Fields of the file up to its end, read as text or as numbers.
enum class FieldKind { text, number };
// Reads until the reader reports the end of the file, which is the sole normal way out of the
// loop. With three fields the fourth read throws while count is 3. Other errors are passed on, so
// that a malformed number is not mistaken for the end.
int fieldCount(const DataDirectory& directory, std::string_view fileName, FieldKind kind) {
  DatabaseFieldReader reader(directory, fileName);
  for (int count = 0;; ++count) {
    try {
      if (kind == FieldKind::text) {
        reader.readStringField();
      } else {
        reader.readIntegerField();
      }
    } catch (const RunTimeError& error) {
      if (error.code() != ErrorCode::inputPastEndOfFile) throw;
      return count;
    }
  }
}

// The fields are counted separately because a load stops at the group's counts and would not
// notice surplus ones.
TEST(BundledGroupsTest, TheSuppliedFilesHoldExactlyTheCountsOfTheGroupTable) {
  DataDirectory bundled(std::filesystem::path(KORVID_SOURCE_DIR) / "data");
  for (OrganismGroup group = 1; group <= kGroupCount; ++group) {
    const GroupRow& row = selectGroupRow(group);
    EXPECT_EQ(fieldCount(bundled, row.nameFile, FieldKind::text), row.speciesCount) << row.nameFile;
    EXPECT_EQ(fieldCount(bundled, row.testFile, FieldKind::text), row.testCount) << row.testFile;
    EXPECT_EQ(fieldCount(bundled, row.matrixFile, FieldKind::number),
              row.speciesCount * row.testCount)
        << row.matrixFile;

    VirtualConsole vc;
    ReferenceDatabase database;
    // A complete load then checks the values themselves: each must be a percentage from 0 to 100.
    loadReferenceDatabase(vc.console, bundled, row, database);
    for (int s = 1; s <= row.speciesCount; ++s) {
      for (int t = 1; t <= row.testCount; ++t) {
        int16_t percent = database.percent.at(s, t);
        EXPECT_TRUE(percent >= 0 && percent <= 100)
            << row.matrixFile << " species " << s << " test " << t;
      }
    }
  }
}

}  // namespace
}  // namespace korvid
