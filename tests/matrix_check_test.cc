// korvid-matrix check.
#include <gtest/gtest.h>

#include <algorithm>

#include "matrix/database_text.h"
#include "matrix_fixture.h"

namespace korvid {
namespace {

// The bundled data base with group 4 (12 species, 12 tests) replaced by
// names S1..S12, tests T1..T12 and every percentage 50, for a case to spoil.
struct CheckFixture {
  TempDir dir;
  // The vectors count from 0 while the report counts species and tests from 1, so names[3] is
  // reported as species 4.
  std::vector<std::string> names, tests;
  // One row per species and one column per test: percent[2][4] is species 3, test 5. The value 50
  // is neither 0 nor 100, the two ends that the check reports, so an untouched matrix adds no
  // finding of its own.
  std::vector<std::vector<int16_t>> percent =
      std::vector<std::vector<int16_t>>(12, std::vector<int16_t>(12, 50));
  // Only the vectors are filled here. On disk group 4 stays the bundled one until writeGroup4
  // runs.
  CheckFixture() {
    copyBundledData(dir);
    for (int i = 1; i <= 12; ++i) {
      names.push_back("S" + std::to_string(i));
      tests.push_back("T" + std::to_string(i));
    }
  }
  // Writes the vectors as they stand at the call. A case that changes a vector must do so before
  // this call, and a case that writes a file by hand must do so after it, or its file is
  // overwritten.
  void writeGroup4() const {
    dir.write("CRPORG.DAT", nameFileText(names));
    dir.write("CRPTES.DAT", nameFileText(tests));
    dir.write("CRPIDAT.DAT", matrixFileText(percent));
  }
  ToolRun check() const {
    return runCommand([&](ToolStreams s) { return checkDatabase(DataDirectory(dir.path()), s); });
  }
};

// The matrix file of the fixture's group 4 with the field of one species and
// test written as `text`.
std::string withMatrixField(const CheckFixture& f, int species, int test, const std::string& text) {
  // Builds the text by hand because `text` may be something an int16_t cannot hold, such as 40000,
  // x or 1.5%. Species and test count from 1, hence the - 1 on both indexes. `text` goes in
  // verbatim, without quoting.
  std::string matrix;
  for (int s = 1; s <= 12; ++s)
    for (int t = 1; t <= 12; ++t)
      matrix += (s == species && t == test ? text : std::to_string(f.percent[s - 1][t - 1])) +
                (t < 12 ? "," : "\r\n");
  return matrix;
}

// Runs on the bundled files alone, since writeGroup4 is not called. The expected percentages are
// species times tests: 463 * 23 = 10649.
TEST(CheckDatabaseTest, TheBundledDataBaseServesEveryIdentification) {
  CheckFixture fixture;
  ToolRun run = fixture.check();
  EXPECT_EQ(run.status, kToolSuccess) << run.out;
  EXPECT_NE(
      run.out.find(
          "Group 1 Streptomyces: SMYORG.DAT, SMYTES.DAT, SMYIDAT.DAT; 463 species, 23 tests\n"
          "  read: 463 of 463 species names, 23 of 23 test names, 10649 of 10649 percentages\n"
          "  serves every identification\n"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("The data base can serve every identification."), std::string::npos);
  // The status and the closing sentence could both hold beside a stray error line, so its absence
  // is checked separately.
  EXPECT_EQ(run.out.find("error:"), std::string::npos) << run.out;
}

// Each case spoils one fresh fixture and names the status and the report parts it must give.
// Findings give kToolFindings; warnings and notes alone leave the status at kToolSuccess.
TEST(CheckDatabaseTest, ReportsWhatKeepsAGroupFromServingAndWhatOnlyDeservesAWarning) {
  struct Case {
    std::string what;
    std::function<void(CheckFixture&)> spoil;
    int status;
    // Each part is searched for on its own, so neither their order nor the text between them is
    // checked.
    std::vector<std::string> lines;  // parts of the report
  } cases[] = {
      {"a missing matrix file",
       [](CheckFixture& f) { std::filesystem::remove(f.dir.path() / "CRPIDAT.DAT"); },
       kToolFindings,
       {"CRPIDAT.DAT is missing", "  cannot serve every identification\n",
        "The data base cannot serve every identification: group 4."}},
      {"a matrix one value short",
       [](CheckFixture& f) {
         f.writeGroup4();
         std::string matrix = matrixFileText(f.percent);
         // The line end is put back so that row 12 still closes after its 11th value. The reader
         // then runs out at the very last field, with 12 * 12 - 1 = 143 values read.
         f.dir.write("CRPIDAT.DAT", matrix.substr(0, matrix.size() - 5) +
                                        "\r\n");  // drops ",50\r\n" of the last row
       },
       kToolFindings,
       {"CRPIDAT.DAT line 12: species 12 \"S12\", test 12 \"T12\": the file ends: Input past end "
        "of file in line 530 "
        "of module KORVID2 ",
        "143 of 144 percentages"}},
      {"a value beyond 16 bits",
       [](CheckFixture& f) {
         f.writeGroup4();
         // Three full rows and five fields come before this one, so the count stops at 3 * 12 + 5
         // = 41.
         f.dir.write("CRPIDAT.DAT", withMatrixField(f, 4, 6, " 40000"));
       },
       kToolFindings,
       {"CRPIDAT.DAT line 4: species 4 \"S4\", test 6 \"T6\": 40000: Overflow in line 530 of "
        "module KORVID2 ",
        "41 of 144 percentages"}},
      {"a value with a misplaced percent mark, in a file of one value per line",
       [](CheckFixture& f) {
         f.writeGroup4();
         std::string matrix = withMatrixField(f, 2, 1, "1.5%");
         std::replace(matrix.begin(), matrix.end(), ',', '\r');  // CR alone ends a line too
         f.dir.write("CRPIDAT.DAT", matrix);
       },
       kToolFindings,
       {"CRPIDAT.DAT line 13: species 2 \"S2\", test 1 \"T1\": 1.5%: Type mismatch in line 530 of "
        "module KORVID2 "}},
      {"text that is no number",
       [](CheckFixture& f) {
         f.writeGroup4();
         // Unlike 40000 or 1.5%, this text does not raise a read error: it is taken as 0 and
         // reported for what a 0 does to an identification.
         f.dir.write("CRPIDAT.DAT", withMatrixField(f, 4, 6, "x"));
       },
       kToolFindings,
       {"CRPIDAT.DAT line 4: species 4 \"S4\", test 6 \"T6\": \"x\" reads as 0: a \"+\" result in "
        "this test ends "
        "every identification"}},
      {"a test file one name short",
       [](CheckFixture& f) {
         f.tests.pop_back();
         f.writeGroup4();
       },
       kToolFindings,
       {"CRPTES.DAT line 11: test 12: the file ends: Input past end of file in line 513 of module "
        "KORVID2 ",
        "11 of 12 test names"}},
      {"a name file one name short",
       [](CheckFixture& f) {
         f.names.pop_back();
         f.writeGroup4();
       },
       kToolFindings,
       {"11 of 12 species names",
        "CRPORG.DAT holds 11 of the group's 12 names: naming species 12 or later ends "
        "with \"Input past end of file\""}},
      {"a species name longer than a text can be",
       [](CheckFixture& f) {
         // The overlong species name is not counted as read, so 3 of 12 remain.
         f.names[3] = std::string(40000, 'x');
         f.writeGroup4();
       },
       kToolFindings,
       {"CRPORG.DAT line 4: species 4: longer than 32767 characters: Out of string space in line "
        "610 of module "
        "KORVID2 ",
        "3 of 12 species names"}},
      {"a test name longer than a text can be",
       [](CheckFixture& f) {
         // Here the overlong name does count as read, giving 4 of 12, unlike a species name of the
         // same length.
         f.tests[3] = std::string(40000, 'x');
         f.writeGroup4();
       },
       kToolFindings,
       {"CRPTES.DAT line 4: test 4: longer than 32767 characters: Overflow in line 515 of module "
        "KORVID2 ",
        "4 of 12 test names"}},
      {"a percentage of 0",
       [](CheckFixture& f) {
         f.percent[2][4] = 0;
         f.writeGroup4();
       },
       kToolFindings,
       {"CRPIDAT.DAT line 3: species 3 \"S3\", test 5 \"T5\": 0: a \"+\" result in this test ends "
        "every identification of the "
        "group with \"Illegal function call\""}},
      {"a percentage of 100",
       [](CheckFixture& f) {
         // The mirror of the 0 case: at 100 it is the "-" result that is reported.
         f.percent[0][0] = 100;
         f.writeGroup4();
       },
       kToolFindings,
       {"CRPIDAT.DAT line 1: species 1 \"S1\", test 1 \"T1\": 100: a \"-\" result"}},
      {"a value that is no percentage",
       [](CheckFixture& f) {
         // 150 fits 16 bits, so it is read without an error and only its range is reported.
         f.percent[11][11] = 150;
         f.writeGroup4();
       },
       kToolFindings,
       {"CRPIDAT.DAT line 12: species 12 \"S12\", test 12 \"T12\": 150: not a percentage; a \"-\" "
        "result"}},
      {"a repeated and an empty name",
       [](CheckFixture& f) {
         f.names[6] = "S2";
         f.tests[3] = "";
         f.writeGroup4();
       },
       kToolSuccess,
       {"warning: species 7 has the name of species 2, \"S2\"", "warning: test 4 has an empty name",
        "The data base can serve every identification."}},
      {"a species name of 50 characters",
       [](CheckFixture& f) {
         f.names[1] = std::string(50, 'n');
         f.writeGroup4();
       },
       kToolSuccess,
       {"warning: species 2 \"" + std::string(50, 'n') +
        "\" has 50 characters: the diagnosis prints its score on "
        "the next row"}},
      {"fields after the last one the group reads",
       [](CheckFixture& f) {
         f.writeGroup4();
         f.dir.write("CRPTES.DAT", nameFileText(f.tests) + "T13\r\n");
         // A single empty line after the last row is enough to bring the note.
         f.dir.write("CRPIDAT.DAT", matrixFileText(f.percent) + "\r\n");
       },
       kToolSuccess,
       {"note: CRPTES.DAT holds more than the group's tests; the rest is never read",
        "note: CRPIDAT.DAT holds more than the group's percentages"}},
  };
  for (Case& c : cases) {
    // A new directory for each case keeps one case's damage out of the next.
    CheckFixture fixture;
    c.spoil(fixture);
    ToolRun run = fixture.check();
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out;
    for (const std::string& line : c.lines)
      EXPECT_NE(run.out.find(line), std::string::npos) << c.what << ": " << line << "\n" << run.out;
    // Only group 4 was spoilt.
    EXPECT_NE(
        run.out.find(
            "Group 3 Coryneform, animal isolate: CRAORG.DAT, CRATES.DAT, CRAIDAT.DAT; 23 species, "
            "18 tests\n  read: 23 of 23 species names, 18 of 18 test names, 414 of 414 "
            "percentages\n"
            "  serves every identification\n"),
        std::string::npos)
        << c.what;
  }
}

// With no files at all, the check must go on past the first failing group, since the closing
// sentence lists all four.
TEST(CheckDatabaseTest, AMissingFileIsNamedWithItsPathInAnyGroup) {
  TempDir empty;
  ToolRun run =
      runCommand([&](ToolStreams s) { return checkDatabase(DataDirectory(empty.path()), s); });
  EXPECT_EQ(run.status, kToolFindings);
  // The names mix species, test and matrix files, so each kind is seen reported with its full
  // path.
  for (std::string_view file : {"SMYORG.DAT", "MYCTES.DAT", "CRAIDAT.DAT", "CRPORG.DAT"})
    EXPECT_NE(run.out.find((empty.path() / file).string() + " is missing"), std::string::npos)
        << file;
  EXPECT_NE(run.out.find("cannot serve every identification: group 1, 2, 3, 4."), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace korvid
