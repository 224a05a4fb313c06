// korvid-matrix export and import.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "matrix_fixture.h"

namespace korvid {
namespace {

// Three species by two tests, the shape the smallGroup() cases need, with percentages running from
// 1 to 99. The last row sits on the edge: a 0 or a 100 would draw a warning, a 1 or a 99 does not.
// Cases append text to it to get one row too many or trailing empty lines, so it has to keep its
// final line end.
const std::string kValidCsv = "species,T1,T2\r\nS1,10,90\r\nS2,50,50\r\nS3,1,99\r\n";

// Rows and columns count from 1 with the header as row 1, as a spreadsheet shows them. Column 0
// marks a finding about a row or the file as a whole, such as a wrong number of species rows.
struct Finding {
  int row;
  int column;
  // Matched as a substring, so a case can pin the telling words and leave the rest of the message
  // free.
  std::string messagePart;
};

// The first finding that matches, or a failure naming all of them.
::testing::AssertionResult hasFinding(const std::vector<CsvFinding>& findings,
                                      const Finding& expected) {
  // Gathers the findings already passed over; it is used only when none matches, to show what was
  // reported instead.
  std::string all;
  for (const CsvFinding& finding : findings) {
    // Row and column must be equal while the message need only contain the expected part. Further
    // findings beside the match do not fail the check, so a test that cares about their number has
    // to count them itself.
    if (finding.row == expected.row && finding.column == expected.column &&
        finding.message.find(expected.messagePart) != std::string::npos)
      return ::testing::AssertionSuccess();
    all += "\n  row " + std::to_string(finding.row) + ", column " + std::to_string(finding.column) +
           ": " + finding.message;
  }
  return ::testing::AssertionFailure()
         << "no row " << expected.row << ", column " << expected.column << " \""
         << expected.messagePart << "\" among:" << all;
}

// The text starts with a UTF-8 byte order mark, which has to come off before the first field is
// compared with "species". Its lines end in a bare LF, and the quoted comma belongs to the test
// name, so "T,2" is one column.
TEST(ParseMatrixCsvTest, AValidFileGivesItsNamesAndPercentages) {
  // clang-format off
  ImportedMatrix imported = parseMatrixCsv("\xEF\xBB\xBF" "species,T1,\"T,2\"\nS1,10,90\nS2,50,50\nS3,1,99\n",
                                           smallGroup().row);
  // clang-format on
  EXPECT_TRUE(imported.errors.empty());
  EXPECT_TRUE(imported.warnings.empty());
  EXPECT_EQ(imported.matrix.speciesNames, (std::vector<std::string>{"S1", "S2", "S3"}));
  EXPECT_EQ(imported.matrix.testNames, (std::vector<std::string>{"T1", "T,2"}));
  EXPECT_EQ(imported.matrix.percent,
            (std::vector<std::vector<int16_t>>{{10, 90}, {50, 50}, {1, 99}}));
}

// Each case starts from the valid 3 by 2 file and spoils one thing. A missing item is placed where
// it would have stood: with species in rows 2 and 3, the third is missed at row 4; a header naming
// one test fills columns 1 and 2, so the fault is at column 3. A surplus item is placed where it
// stands, so the fourth species is at row 5. A duplicate is reported at its second use, and the
// message points back to the first.
TEST(ParseMatrixCsvTest, RefusesWithTheRowAndColumnOfTheFault) {
  struct Case {
    std::string csv;
    Finding finding;
  } cases[] = {
      {"", {1, 0, "the file is empty"}},
      {"species,T1,T2\r\nS1,10,90\r\nS2,50,50\r\n",
       {4, 0, "2 species rows; the group has 3 species"}},
      {kValidCsv + "S4,1,1\r\n", {5, 0, "4 species rows; the group has 3 species"}},
      {"species,T1\r\nS1,10\r\nS2,50\r\nS3,1\r\n", {1, 3, "names 1 tests; the group has 2"}},
      {"species,T1,T2,T3\r\nS1,10,90,1\r\nS2,50,50,1\r\nS3,1,99,1\r\n",
       {1, 4, "names 3 tests; the group has 2"}},
      {"name,T1,T2\r\nS1,10,90\r\nS2,50,50\r\nS3,1,99\r\n", {1, 1, "must begin with \"species\""}},
      {"species,T1,T2\r\nS1,10\r\nS2,50,50\r\nS3,1,99\r\n",
       {2, 3, "the row has 2 columns, not 3 (the species name and 2 percentages)"}},
      {"species,T1,T2\r\nS1,10,90,5\r\nS2,50,50\r\nS3,1,99\r\n",
       {2, 4, "the row has 4 columns, not 3"}},
      {"species,T1,T2\r\nS1,1\"0,90\r\nS2,50,50\r\nS3,1,99\r\n",
       {2, 2, "double quote inside a field"}},
      {"species,,T2\r\nS1,10,90\r\nS2,50,50\r\nS3,1,99\r\n", {1, 2, "the name is empty"}},
      {"species,T1,T1\r\nS1,10,90\r\nS2,50,50\r\nS3,1,99\r\n",
       {1, 3, "the test name \"T1\" is also in column 2"}},
      {"species,T1,T2\r\n,10,90\r\nS2,50,50\r\nS3,1,99\r\n", {2, 1, "the name is empty"}},
      {"species,T1,T2\r\nS1,10,90\r\nS1,50,50\r\nS3,1,99\r\n",
       {3, 1, "the species name \"S1\" is also in row 2"}},
      {"species,T1,T2\r\n" + std::string(256, 'S') + ",10,90\r\nS2,50,50\r\nS3,1,99\r\n",
       {2, 1, "256 characters, more than 255"}},
      {"species,T1,T2\r\n\"S \"\"1\"\"\",10,90\r\nS2,50,50\r\nS3,1,99\r\n",
       {2, 1, "cannot hold a double quote"}},
      {"species,T1,T2\r\nS\xFF,10,90\r\nS2,50,50\r\nS3,1,99\r\n", {2, 1, "not UTF-8 text"}},
      {"species,T1,\xE2\x98\x83\r\nS1,10,90\r\nS2,50,50\r\nS3,1,99\r\n",
       {1, 3, "has no code in code page 437"}},
  };
  for (const Case& c : cases) {
    // Passing the group's row is what ties the file to 3 species and 2 tests; the counts in the
    // messages come from it.
    ImportedMatrix imported = parseMatrixCsv(c.csv, smallGroup().row);
    EXPECT_TRUE(hasFinding(imported.errors, c.finding)) << c.csv;
  }
}

// Empty lines among or after the species rows are passed over, as a
// spreadsheet may leave them; the rows keep the numbers the spreadsheet
// gives them.
TEST(ParseMatrixCsvTest, EmptyLinesAfterTheHeaderArePassedOver) {
  // The texts mix line ends on purpose. In the last one a lone CR after S2's CRLF makes an empty
  // line of its own, so CR, LF and CRLF must each be taken as one line end.
  for (std::string csv :
       {kValidCsv + "\r\n", kValidCsv + "\r\n\r\n\n",
        std::string("species,T1,T2\r\n\r\nS1,10,90\r\nS2,50,50\r\n\rS3,1,99\r\n")}) {
    ImportedMatrix imported = parseMatrixCsv(csv, smallGroup().row);
    EXPECT_TRUE(imported.errors.empty()) << csv;
    EXPECT_EQ(imported.matrix.speciesNames, (std::vector<std::string>{"S1", "S2", "S3"})) << csv;
  }
  // Skipped lines still count towards the row number. In the second case S1 is row 2, the empty
  // line row 3, S2 and S3 rows 4 and 5, so the surplus S4 is at row 6. In the third, the empty
  // line is row 4 and the missing species is reported at row 5.
  struct Case {
    std::string csv;
    Finding finding;
  } cases[] = {
      {"species,T1,T2\r\n\r\nS1,10,x\r\nS2,50,50\r\nS3,1,99\r\n",
       {3, 3, "is not a whole number from 0 to 100"}},
      {"species,T1,T2\r\nS1,10,90\r\n\r\nS2,50,50\r\nS3,1,99\r\nS4,1,1\r\n\r\n",
       {6, 0, "4 species rows; the group has 3 species"}},
      {"species,T1,T2\r\nS1,10,90\r\nS2,50,50\r\n\r\n",
       {5, 0, "2 species rows; the group has 3 species"}},
      {"\r\nspecies,T1,T2\r\nS1,10,90\r\nS2,50,50\r\nS3,1,99\r\n",
       {1, 1, "must begin with \"species\""}},  // the header is the first line
  };
  for (const Case& c : cases) {
    ImportedMatrix imported = parseMatrixCsv(c.csv, smallGroup().row);
    EXPECT_TRUE(hasFinding(imported.errors, c.finding)) << c.csv;
  }
}

// The value goes into the last cell of S2, which is row 3, column 3. Signs, blanks, exponents and
// hexadecimal are refused even where a lenient number parser would take them, and 99999999999 does
// not fit 32 bits, so it must be refused rather than wrapped into range.
TEST(ParseMatrixCsvTest, AcceptsOnlyWholeNumbersFrom0To100) {
  for (std::string value :
       {"50.5", "101", "-1", "", " 5", "5 ", "1e2", "+5", "0x10", "99999999999"}) {
    ImportedMatrix imported = parseMatrixCsv(
        "species,T1,T2\r\nS1,10,90\r\nS2,50," + value + "\r\nS3,1,99\r\n", smallGroup().row);
    EXPECT_TRUE(hasFinding(imported.errors, {3, 3, "is not a whole number from 0 to 100"}))
        << value;
  }
  // Leading zeros do not mean octal: 010 is 10, not 8. The limit is on the value, not on the
  // number of digits, so the four characters of 0100 give 100.
  ImportedMatrix leadingZeros =
      parseMatrixCsv("species,T1,T2\r\nS1,010,090\r\nS2,50,0100\r\nS3,1,99\r\n", smallGroup().row);
  EXPECT_TRUE(leadingZeros.errors.empty());
  EXPECT_EQ(leadingZeros.matrix.percent[0], (std::vector<int16_t>{10, 90}));
  EXPECT_EQ(leadingZeros.matrix.percent[1], (std::vector<int16_t>{50, 100}));
}

// The 0 in row 2 pairs with a "+" result and the 100 in row 3 with a "-" result. Both are
// warnings, not errors, so the file is still accepted.
TEST(ParseMatrixCsvTest, WarnsOfValuesThatEndAnIdentificationAndOfNamesThatPushTheScore) {
  // Fifty characters is the shortest name that draws the score warning; the end of this test shows
  // that 49 does not.
  std::string longName(50, 'L');
  ImportedMatrix imported = parseMatrixCsv(
      "species,T1,T2\r\nS1,0,90\r\nS2,50,100\r\n" + longName + ",1,99\r\n", smallGroup().row);
  EXPECT_TRUE(imported.errors.empty());
  EXPECT_TRUE(hasFinding(imported.warnings,
                         {2, 2, "a \"+\" result in this test ends every identification"}));
  EXPECT_TRUE(hasFinding(imported.warnings,
                         {3, 3, "a \"-\" result in this test ends every identification"}));
  EXPECT_TRUE(hasFinding(imported.warnings, {4, 1, "prints its score on the next row"}));
  // The exact count shows that the 90, 50, 1 and 99 draw no warning of their own.
  EXPECT_EQ(imported.warnings.size(), 3u);
  // The near side of all three limits at once: 1 in place of 0, 99 in place of 100, and a name of
  // 49 characters.
  EXPECT_TRUE(parseMatrixCsv(
                  "species,T1,T2\r\nS1,1,90\r\nS2,50,99\r\n" + std::string(49, 'L') + ",1,99\r\n",
                  smallGroup().row)
                  .warnings.empty());
}

// A group's import warns of what the value does to the group's
// identifications; a matrix file read on its own is no group, and its
// warning speaks of the matrix.
TEST(ParseMatrixCsvTest, TheWarningOfA0OrA100NamesTheGroupOnlyOfAGroupsFile) {
  // Holds one 0 and one 100 and no long name, so exactly two warnings are due whether or not a
  // group is given.
  const std::string csv = "species,T1,T2\r\nS1,0,90\r\nS2,50,100\r\nS3,1,99\r\n";
  struct Case {
    bool ofGroup;
    std::string whose;
  } cases[] = {{true, "of the group"}, {false, "against the matrix"}};
  for (const Case& c : cases) {
    // Leaving out the second argument is what makes this a matrix file on its own.
    ImportedMatrix imported =
        c.ofGroup ? parseMatrixCsv(csv, smallGroup().row) : parseMatrixCsv(csv);
    // Has to be an ASSERT: the lines below index the first two warnings and would read past the
    // end of a shorter list.
    ASSERT_EQ(imported.warnings.size(), 2u) << c.whose;
    const std::string ends = " result in this test ends every identification " + c.whose +
                             " with \"Illegal function call\"";
    // Warnings come in file order, so the 0 of row 2 is before the 100 of row 3. Whole messages
    // are compared here, since the wording is what differs between the two kinds of file.
    EXPECT_EQ(imported.warnings[0].message, "0: a \"+\"" + ends);
    EXPECT_EQ(imported.warnings[1].message, "100: a \"-\"" + ends);
  }
}

// A species name too long for the diagnosis' row is worth a warning only
// in a group's file: nothing prints a diagnosis of a matrix file read on
// its own.
TEST(ParseMatrixCsvTest, ANameTooLongForTheDiagnosisIsWarnedOfOnlyInAGroupsFile) {
  const std::string csv =
      "species,T1,T2\r\nS1,10,90\r\nS2,50,50\r\n" + std::string(50, 'L') + ",1,99\r\n";
  EXPECT_TRUE(hasFinding(parseMatrixCsv(csv, smallGroup().row).warnings,
                         {4, 1, "the name has 50 characters: the diagnosis prints its score"}));
  ImportedMatrix matrixFile = parseMatrixCsv(csv);
  EXPECT_TRUE(matrixFile.errors.empty());
  // The streamed front() is evaluated only if the expectation fails, that is when the list has an
  // element, so an empty list is no problem here.
  EXPECT_TRUE(matrixFile.warnings.empty()) << matrixFile.warnings.front().message;
}

// One import into a fresh directory. The CSV lies in the data directory itself, so a test that
// counts directory entries has to count it too.
struct ImportFixture {
  TempDir dir;
  // Initialised from dir, so it must stay declared after it; members are initialised in order of
  // declaration.
  std::filesystem::path csv = dir.path() / "in.csv";
  // Writes the text over in.csv and then imports it. Data files placed in dir beforehand are what
  // the import finds there.
  ToolRun import(const std::string& text) {
    dir.write("in.csv", text);
    return runCommand([&](ToolStreams s) {
      return importGroup(smallGroup(), csv, DataDirectory(dir.path()), s);
    });
  }
};

// A matrix as export writes it: names in UTF-8 (made cells a spreadsheet
// shows as text), "?" only where a value is marked not known, the 50 that
// stands for it otherwise; and what it writes reads back to the same matrix.
TEST(MatrixCsvTest, WritesTheExportLayoutWithValuesNotKnownAsQuestionMarks) {
  // Names in a matrix are code page 437 bytes, where 0x81 is the u with diaeresis. The literal is
  // split after it because a hex escape takes in every hex digit that follows, and the "be" of
  // "ber" would be read as part of the number.
  GroupMatrix matrix{{"C. \x81"
                      "ber",
                      "=cmd"},
                     {"Motility", "Urease, 5d"},
                     {{90, 50}, {0, 100}}};
  EXPECT_EQ(matrixCsv(matrix),
            "species,Motility,\"Urease, 5d\"\r\n"
            "C. \u00fcber,90,50\r\n"
            "'=cmd,0,100\r\n");
  // Has the shape of percent, species first and then test. The true at [0][1] turns the 50 of the
  // first species into "?", while the other cells keep their numbers.
  std::vector<std::vector<bool>> notKnown{{false, true}, {false, false}};
  EXPECT_EQ(matrixCsv(matrix, &notKnown),
            "species,Motility,\"Urease, 5d\"\r\n"
            "C. \u00fcber,90,?\r\n"
            "'=cmd,0,100\r\n");
  // Reads back the form without the mask, where the unknown cell holds its 50. The names must
  // return to code page 437 and lose the apostrophe put before "=cmd".
  ImportedMatrix read = parseMatrixCsv(matrixCsv(matrix));
  EXPECT_TRUE(read.errors.empty());
  EXPECT_EQ(read.matrix.speciesNames, matrix.speciesNames);
  EXPECT_EQ(read.matrix.percent, matrix.percent);
}

// Names go from UTF-8 to code page 437, so C3 BC becomes the single byte 0x81. In the data files,
// quotes stand around the name with a comma and the one with outer blanks, not around the plain
// names.
TEST(ImportGroupTest, WritesTheThreeFilesInTheDataBaseFormat) {
  ImportFixture fixture;
  // clang-format off
  ToolRun run = fixture.import("species,T1,\" T2 \"\r\n\"Sp, one\",0,90\r\n\xC3\xBC" "ber,50,50\r\nS3,1,99\r\n");
  // clang-format on
  EXPECT_EQ(run.status, kToolSuccess) << run.err;
  // The 0 is reported with file, row and column but does not stop the import.
  EXPECT_NE(run.err.find("in.csv: row 2, column 2: warning: 0: a \"+\" result"), std::string::npos)
      << run.err;
  // clang-format off
  EXPECT_EQ(fileBytes(fixture.dir.path() / "TSTORG.DAT"), "\"Sp, one\"\r\n\x81" "ber\r\nS3\r\n");
  // clang-format on
  EXPECT_EQ(fileBytes(fixture.dir.path() / "TSTTES.DAT"), "T1\r\n\" T2 \"\r\n");
  EXPECT_EQ(fileBytes(fixture.dir.path() / "TSTIDAT.DAT"), "0,90\r\n50,50\r\n1,99\r\n");
}

// The last character of "5O" is the letter O, so one bad cell refuses the whole file.
TEST(ImportGroupTest, ARefusedFileWritesNothing) {
  ImportFixture fixture;
  // An older data file, to show that a refusal leaves what was there as it was.
  fixture.dir.write("TSTORG.DAT", "old names\r\n");
  ToolRun run = fixture.import("species,T1,T2\r\nS1,10,90\r\nS2,50,5O\r\nS3,1,99\r\n");
  EXPECT_EQ(run.status, kToolFindings);
  EXPECT_NE(run.err.find("in.csv: row 3, column 3: \"5O\" is not a whole number"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("refused; nothing written"), std::string::npos) << run.err;
  EXPECT_EQ(fileBytes(fixture.dir.path() / "TSTORG.DAT"), "old names\r\n");
  // Counting the entries also catches temporary files left behind, which checks of the three known
  // names would miss.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.dir.path()), {}),
            2);  // in.csv, TSTORG.DAT
}

// The byte order mark has to be removed before the file is tested for being empty; otherwise its
// three bytes would count as a header. The size streamed on failure, 0 or 3, tells which text it
// was.
TEST(ImportGroupTest, AnEmptyFileIsRefusedTheSameWayWhateverItsEncodingMark) {
  for (std::string text : {"", "\xEF\xBB\xBF"}) {
    ImportFixture fixture;
    ToolRun run = fixture.import(text);
    EXPECT_EQ(run.status, kToolFindings) << run.err;
    std::string file = fixture.csv.string();
    // A finding with column 0 is printed with its row alone.
    EXPECT_EQ(run.err, file +
                           ": row 1: the file is empty: it needs a header row and 3 species rows\n"
                           "korvid-matrix: " +
                           file + " refused; nothing written\n")
        << text.size();
  }
}

TEST(ImportGroupTest, AFileInUtf16OrUtf32IsRefusedWithOneMessage) {
  const std::string valid = "species,T1,T2\r\nS1,10,90\r\nS2,50,50\r\nS3,1,99\r\n";
  // Spreads each ASCII character over width bytes, with the character first for little endian and
  // last for big endian. An "s" becomes 73 00 in two bytes little endian and 00 00 00 73 in four
  // bytes big endian.
  auto widened = [&](int width, bool bigEndian) {
    std::string text;
    for (char c : valid) {
      std::string unit(static_cast<std::size_t>(width), '\0');
      unit[bigEndian ? unit.size() - 1 : 0] = c;
      text += unit;
    }
    return text;
  };
  // The UTF-32 little endian mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one
  // has to be recognised first. Texts holding NULs are given their length, since a plain literal
  // would be cut at the first one. The last four cases have no mark and must be known by where
  // their NULs fall.
  struct Case {
    std::string text;
    std::string encoding;
  } cases[] = {
      {"\xFF\xFE", "UTF-16"},
      {"\xFE\xFF", "UTF-16"},
      {std::string("\xFF\xFE\0\0", 4), "UTF-32"},
      {std::string("\0\0\xFE\xFF", 4), "UTF-32"},
      {"\xFF\xFE" + widened(2, false), "UTF-16"},
      {"\xFE\xFF" + widened(2, true), "UTF-16"},
      {widened(2, false), "UTF-16"},
      {widened(2, true), "UTF-16"},
      {widened(4, false), "UTF-32"},
      {widened(4, true), "UTF-32"},
  };
  for (const Case& c : cases) {
    ImportFixture fixture;
    ToolRun run = fixture.import(c.text);
    std::string file = fixture.csv.string();
    EXPECT_EQ(run.status, kToolFindings) << run.err;
    // The whole output is compared, so no findings about rows or columns may appear beside the
    // encoding message.
    EXPECT_EQ(run.err, "korvid-matrix: " + file + " is " + c.encoding +
                           ", not UTF-8: save it as CSV UTF-8\n"
                           "korvid-matrix: " +
                           file + " refused; nothing written\n")
        << c.text.size();
  }
  // A UTF-8 file that merely holds a NUL is read as one.
  ImportFixture fixture;
  // This file has too few species rows as well, so nothing is asked of the status; what counts is
  // that a single NUL is not taken for a sign of UTF-16.
  ToolRun run = fixture.import("species,T1,T2\r\nS" + std::string(1, '\0') + ",10,90\r\n");
  EXPECT_EQ(run.err.find("UTF-16"), std::string::npos) << run.err;
}

TEST(ImportGroupTest, AFileThatCannotBeReadIsNamedWithTheReason) {
  ImportFixture fixture;
  // A directory under the CSV's name makes reading fail. importGroup is called directly below
  // because the fixture's import() would first try to write a file there.
  std::filesystem::create_directory(fixture.csv);
  ToolRun run = runCommand([&](ToolStreams s) {
    return importGroup(smallGroup(), fixture.csv, DataDirectory(fixture.dir.path()), s);
  });
  // A file that cannot be read has a different status from one that was read and refused, which
  // gives kToolFindings.
  EXPECT_EQ(run.status, kToolCannotRun);
  EXPECT_EQ(run.err, "korvid-matrix: cannot read " + fixture.csv.string() + ": Is a directory\n");
}

TEST(ImportGroupTest, ReplacesTheFileTheProgramFindsWhateverItsCase) {
  ImportFixture fixture;
  fixture.dir.write("tstorg.dat", "old names\r\n");
  ASSERT_EQ(fixture.import(kValidCsv).status, kToolSuccess);
  EXPECT_EQ(fileBytes(fixture.dir.path() / "tstorg.dat"), "S1\r\nS2\r\nS3\r\n");
  // Needs a file system that tells upper from lower case; on one that does not, this name would
  // find tstorg.dat.
  EXPECT_FALSE(std::filesystem::exists(fixture.dir.path() / "TSTORG.DAT"));
}

// Replacing a data base file replaces what its name stands for: only a
// regular file, or a link to one, may be replaced, and a refusal comes
// before any file is written.
TEST(ImportGroupTest, RefusesATargetThatIsNotARegularFile) {
  namespace fs = std::filesystem;
  // The obstacle is always the test-name file, between a regular TSTORG.DAT and an absent
  // TSTIDAT.DAT. An import that checked each target only when it came to write it would already
  // have replaced the first file.
  struct Case {
    std::string what;
    std::function<void(const fs::path& dir)> make;  // makes TSTTES.DAT
    // The message from the file name on; the directory before it is added when comparing. "{dir}"
    // stands for the real directory, which is not known until the fixture exists.
    std::string messageEnd;
  } cases[] = {
      {"a named pipe",
       [](const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "TSTTES.DAT").c_str(), 0644), 0); },
       "TSTTES.DAT is a named pipe, not a regular file; nothing written"},
      {"a link to a named pipe",
       [](const fs::path& dir) {
         ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
         // The relative target is resolved from the link's own directory, so it means the pipe
         // beside it.
         fs::create_symlink("pipe", dir / "TSTTES.DAT");
       },
       "TSTTES.DAT links to " + std::string("{dir}/pipe") +
           ", a named pipe, not a regular file; nothing written"},
      {"a directory", [](const fs::path& dir) { fs::create_directory(dir / "TSTTES.DAT"); },
       "TSTTES.DAT is a directory, not a regular file; nothing written"},
      {"a link to nothing",
       [](const fs::path& dir) { fs::create_symlink("gone", dir / "TSTTES.DAT"); },
       "TSTTES.DAT is a symbolic link to gone, which does not exist; nothing written"},
      {"a link to itself",
       [](const fs::path& dir) { fs::create_symlink("TSTTES.DAT", dir / "TSTTES.DAT"); },
       "TSTTES.DAT is a symbolic link to TSTTES.DAT, which leads back to itself through a loop of "
       "links; nothing written"},
      {"a loop of two links",
       [](const fs::path& dir) {
         // Neither name ever reaches a file, so following the links cannot end.
         fs::create_symlink("other", dir / "TSTTES.DAT");
         fs::create_symlink("TSTTES.DAT", dir / "other");
       },
       "TSTTES.DAT is a symbolic link to other, which leads back to itself through a loop of "
       "links; nothing written"},
  };
  for (const Case& c : cases) {
    ImportFixture fixture;
    fixture.dir.write("TSTORG.DAT", "old names\r\n");
    // Looks like the temporary file of an earlier import. A refused import must leave even this
    // alone, as checked at the end of the loop.
    fixture.dir.write(".TSTORG.DAT.new-1-0", "left by an import that stopped");
    c.make(fixture.dir.path());
    // symlink_status looks at the link itself. Following it would report the target instead and
    // would fail on a loop.
    fs::file_type before = fs::symlink_status(fixture.dir.path() / "TSTTES.DAT").type();
    ToolRun run = fixture.import(kValidCsv);
    // The message gives a link's target by its resolved path, and the temporary directory may
    // itself be reached through a link, so the canonical form is needed.
    std::string dir = fs::canonical(fixture.dir.path()).string();
    std::string expected = c.messageEnd;
    if (std::size_t at = expected.find("{dir}"); at != std::string::npos)
      expected.replace(at, 5, dir);
    EXPECT_EQ(run.status, kToolCannotRun) << c.what;
    // Joining works although the right side is a whole sentence: it starts with a file name, so it
    // counts as a relative path and is appended unchanged, even where it holds slashes.
    EXPECT_EQ(run.err, "korvid-matrix: " + (fixture.dir.path() / expected).string() + "\n")
        << c.what;
    EXPECT_EQ(fs::symlink_status(fixture.dir.path() / "TSTTES.DAT").type(), before) << c.what;
    EXPECT_EQ(fileBytes(fixture.dir.path() / "TSTORG.DAT"), "old names\r\n") << c.what;
    EXPECT_FALSE(fs::exists(fixture.dir.path() / "TSTIDAT.DAT")) << c.what;
    EXPECT_TRUE(fs::exists(fixture.dir.path() / ".TSTORG.DAT.new-1-0")) << c.what;
  }
}

TEST(ExportGroupTest, WritesTheHeaderAndOneRowPerSpeciesInUtf8) {
  TempDir dir;
  // clang-format off
  dir.write("TSTORG.DAT", "\"Sp, one\"\r\n\x81" "ber\r\nS3\r\n");
  // clang-format on
  // Quotes inside an unquoted field belong to the name; CSV doubles them.
  dir.write("TSTTES.DAT", "Gelatin\r\nNitrate \"red\"\r\n");
  // Six values in sequence, with blanks and commas both separating them and line breaks without
  // meaning. They fill the matrix species by species as 0,90, then 50,50, then 1,99, and export
  // puts each species on its own row.
  dir.write("TSTIDAT.DAT", "0 90 50\r\n50,1,99\r\n");
  ToolRun run = runCommand(
      [&](ToolStreams s) { return exportGroup(smallGroup(), DataDirectory(dir.path()), s); });
  EXPECT_EQ(run.status, kToolSuccess) << run.err;
  EXPECT_EQ(run.out,
            // clang-format off
            "species,Gelatin,\"Nitrate \"\"red\"\"\"\r\n\"Sp, one\",0,90\r\n\xC3\xBC" "ber,50,50\r\nS3,1,99\r\n");
  // clang-format on
}

// Two names run out where three are needed, and five values where 3 by 2 needs six. 40000 is over
// 32767, the most a 16-bit integer holds, so it gives an overflow.
TEST(ExportGroupTest, AFailingReadIsReportedWithTheProgramsReportAndTheFile) {
  struct Case {
    std::string names, matrix;
    std::string reportPart;
  } cases[] = {
      {"S1\r\nS2\r\n", "1,2,3,4,5,6\r\n",
       "TSTORG.DAT: Input past end of file in line 610 of module KORVID2 "},
      {"S1\r\nS2\r\nS3\r\n", "1,2,3,4,5\r\n",
       "TSTIDAT.DAT: Input past end of file in line 530 of module KORVID2 "},
      {"S1\r\nS2\r\nS3\r\n", "1,2,3,40000,5,6\r\n", "TSTIDAT.DAT: Overflow in line 530"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("TSTORG.DAT", c.names);
    dir.write("TSTTES.DAT", "T1\r\nT2\r\n");
    dir.write("TSTIDAT.DAT", c.matrix);
    ToolRun run = runCommand(
        [&](ToolStreams s) { return exportGroup(smallGroup(), DataDirectory(dir.path()), s); });
    EXPECT_EQ(run.status, kToolCannotRun);
    // A failed export writes no part of the CSV, not even the header.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.reportPart), std::string::npos) << run.err;
  }
  // With no data files at all, the failure is reported for the name file.
  TempDir empty;
  ToolRun missing = runCommand(
      [&](ToolStreams s) { return exportGroup(smallGroup(), DataDirectory(empty.path()), s); });
  EXPECT_NE(missing.err.find("TSTORG.DAT: File not found in line 470"), std::string::npos)
      << missing.err;
}

// Export, then import into another directory: the files load to the same
// names and values; exporting and importing what import wrote gives the
// same bytes again.
TEST(ExportImportTest, TheBundledDataBaseComesBackTheSame) {
  TempDir bundled;
  copyBundledData(bundled);
  for (OrganismGroup number = 1; number <= kGroupCount; ++number) {
    ToolGroup group = builtInGroup(number);
    // first takes the import of the bundled data; second takes the import of what first exports.
    TempDir first, second;
    ToolRun exported = runCommand(
        [&](ToolStreams s) { return exportGroup(group, DataDirectory(bundled.path()), s); });
    ASSERT_EQ(exported.status, kToolSuccess) << exported.err;
    first.write("group.csv", exported.out);
    ToolRun imported = runCommand([&](ToolStreams s) {
      return importGroup(group, first.path() / "group.csv", DataDirectory(first.path()), s);
    });
    ASSERT_EQ(imported.status, kToolSuccess) << imported.err;

    // The bundled files are compared by what they load to, not by bytes, because import writes its
    // own layout and they need not have it.
    std::unique_ptr<LoadedGroup> original = readGroup(DataDirectory(bundled.path()), group.row);
    std::unique_ptr<LoadedGroup> copy = readGroup(DataDirectory(first.path()), group.row);
    EXPECT_EQ(copy->matrix.speciesNames, original->matrix.speciesNames) << group.label;
    EXPECT_EQ(copy->matrix.testNames, original->matrix.testNames) << group.label;
    EXPECT_EQ(copy->matrix.percent, original->matrix.percent) << group.label;
    // testName counts from 1, unlike the vectors above.
    for (int t = 1; t <= group.row.testCount; ++t)
      EXPECT_EQ(copy->database.testName(t), original->database.testName(t)) << group.label;

    ToolRun again = runCommand(
        [&](ToolStreams s) { return exportGroup(group, DataDirectory(first.path()), s); });
    EXPECT_EQ(again.out, exported.out) << group.label;
    second.write("group.csv", again.out);
    ASSERT_EQ(runCommand([&](ToolStreams s) {
                return importGroup(group, second.path() / "group.csv", DataDirectory(second.path()),
                                   s);
              }).status,
              kToolSuccess);
    // Both sets of files were written by import here, so they can be held to the same bytes.
    for (std::string_view file : {group.row.nameFile, group.row.testFile, group.row.matrixFile})
      EXPECT_EQ(fileBytes(second.path() / file), fileBytes(first.path() / file)) << file;
  }
}

// An apostrophe goes before names starting with "=", "@" or "+". The test name -1 is a plain
// number and stays bare, as does the value -5, which export writes as read although import would
// refuse it. The name '-x already has an apostrophe and gets a second, so that taking one off
// restores it.
TEST(ExportGroupTest, NamesThatASpreadsheetWouldTakeForFormulasAreWrittenAsText) {
  TempDir dir;
  dir.write("TSTORG.DAT", "=cmd|' /C calc'!A0\r\n@SUM(A1)\r\n'-x\r\n");
  dir.write("TSTTES.DAT", "+growth\r\n-1\r\n");
  dir.write("TSTIDAT.DAT", "-5,90\r\n50,50\r\n1,99\r\n");
  ToolRun run = runCommand(
      [&](ToolStreams s) { return exportGroup(smallGroup(), DataDirectory(dir.path()), s); });
  EXPECT_EQ(run.status, kToolSuccess) << run.err;
  EXPECT_EQ(run.out,
            "species,'+growth,-1\r\n'=cmd|' /C calc'!A0,-5,90\r\n'@SUM(A1),50,50\r\n''-x,1,99\r\n");
}

// One apostrophe comes off, and only where a formula, or a further apostrophe leading to one,
// follows: ''-y becomes '-y, while 'plain keeps its own. A bare =raw is accepted as it stands.
TEST(ImportGroupTest, TakesOffTheApostropheThatExportPutsBeforeAFormula) {
  ImportFixture fixture;
  ToolRun run =
      fixture.import("species,'+growth,'plain\r\n'=x,10,90\r\n''-y,50,50\r\n=raw,1,99\r\n");
  EXPECT_EQ(run.status, kToolSuccess) << run.err;
  EXPECT_EQ(fileBytes(fixture.dir.path() / "TSTORG.DAT"), "=x\r\n'-y\r\n=raw\r\n");
  EXPECT_EQ(fileBytes(fixture.dir.path() / "TSTTES.DAT"), "+growth\r\n'plain\r\n");
}

TEST(ExportImportTest, NamesThatLookLikeFormulasComeBackTheSame) {
  TempDir dir;
  dir.write("TSTORG.DAT", "=1+1\r\n'@x\r\n-\r\n");
  dir.write("TSTTES.DAT", "''+t\r\n-1\r\n");
  dir.write("TSTIDAT.DAT", "1,2\r\n3,4\r\n5,6\r\n");
  // Must be read before the import, which writes over these same files.
  std::string before = fileBytes(dir.path() / "TSTORG.DAT") + fileBytes(dir.path() / "TSTTES.DAT");
  ToolRun exported = runCommand(
      [&](ToolStreams s) { return exportGroup(smallGroup(), DataDirectory(dir.path()), s); });
  ASSERT_EQ(exported.status, kToolSuccess) << exported.err;
  dir.write("out.csv", exported.out);
  ToolRun imported = runCommand([&](ToolStreams s) {
    return importGroup(smallGroup(), dir.path() / "out.csv", DataDirectory(dir.path()), s);
  });
  ASSERT_EQ(imported.status, kToolSuccess) << imported.err;
  EXPECT_EQ(fileBytes(dir.path() / "TSTORG.DAT") + fileBytes(dir.path() / "TSTTES.DAT"), before);
}

TEST(ExportImportTest, AwkwardNamesAndLimitValuesComeBackTheSame) {
  // in.csv is already written just as export would write it, with CRLF and quotes only where
  // needed, so the export can be compared with it byte for byte. It holds the limits that are
  // still accepted: 0, 100 and a name of 255 characters, along with outer and double blanks.
  TempDir first, second;
  // clang-format off
  first.write("in.csv", "species,\"Growth, 37\xC2\xB0" "C\",\" padded \"\r\n\"Sp, one\",0,100\r\n"
                        "\xC3\xBC" "ber  gap,50,50\r\n" + std::string(255, 'n') + ",1,99\r\n");
  // clang-format on
  auto import = [&](const TempDir& dir, const std::filesystem::path& csv) {
    return runCommand([&](ToolStreams s) {
      return importGroup(smallGroup(), csv, DataDirectory(dir.path()), s);
    });
  };
  ASSERT_EQ(import(first, first.path() / "in.csv").status, kToolSuccess);
  ToolRun exported = runCommand(
      [&](ToolStreams s) { return exportGroup(smallGroup(), DataDirectory(first.path()), s); });
  ASSERT_EQ(exported.status, kToolSuccess) << exported.err;
  EXPECT_EQ(exported.out, fileBytes(first.path() / "in.csv"));
  second.write("out.csv", exported.out);
  // Imports the exported text into an empty directory, so the files compared below come from this
  // import alone.
  ASSERT_EQ(import(second, second.path() / "out.csv").status, kToolSuccess);
  for (std::string_view file : {"TSTORG.DAT", "TSTTES.DAT", "TSTIDAT.DAT"})
    EXPECT_EQ(fileBytes(second.path() / file), fileBytes(first.path() / file)) << file;
}

}  // namespace
}  // namespace korvid
