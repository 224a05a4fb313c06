// A laboratory's own matrix read with --matrix FILE.csv in place of a
// group's data base: any size up to the limits, the figures of the group's
// data base holding the same matrix.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "database/group_table.h"
#include "database/percent_view.h"
#include "matrix/database_text.h"
#include "matrix_fixture.h"

namespace korvid {
namespace {

// A matrix CSV of the given rows, species S1.. and tests T1..
std::string matrixCsv(const std::vector<std::vector<std::string>>& rows) {
  std::string csv = "species";
  for (std::size_t t = 1; t <= rows.front().size(); ++t) csv += ",T" + std::to_string(t);
  csv += "\r\n";
  for (std::size_t s = 0; s < rows.size(); ++s) {
    csv += "S" + std::to_string(s + 1);
    for (const std::string& value : rows[s]) csv += "," + value;
    csv += "\r\n";
  }
  return csv;
}

// Seeded isolates of `tests` results, each drawn from "+", "-" and "0".
std::string isolatesCsv(int tests, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::string csv;
  for (int i = 1; i <= count; ++i) {
    csv += "I" + std::to_string(i) + ",";
    for (int t = 0; t < tests; ++t) csv += "+-0"[random() % 3];
    csv += "\n";
  }
  return csv;
}

// The picture's title and the width it takes named alike, so that two
// pictures of one matrix under different titles compare.
std::string withoutTitle(const std::string& svg, const std::string& title) {
  std::string text = std::regex_replace(
      svg,
      std::regex(std::regex_replace(title, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + ":"),
      "TITLE:");
  return std::regex_replace(text, std::regex(R"((width|viewBox)="[^"]*")"), "$1=\"\"");
}

// evaluate's report on a group's data base and on a matrix file holding the
// same matrix: the first line names what was read, a group's evidence file
// adds its line, and the heading names the values not known as each tells
// them; every other line is the same.
void expectTheSameEvaluation(const ToolRun& byGroup, const ToolRun& byFile, const std::string& file,
                             const std::string& notKnownByGroup) {
  EXPECT_EQ(byGroup.status, byFile.status);
  const std::size_t fileBody = byFile.out.find('\n');
  std::string groupOut = byGroup.out;
  groupOut.replace(0, groupOut.find(':'), file);
  const std::size_t evidence = groupOut.find("EVID.TSV: values ");
  if (evidence != std::string::npos) {
    const std::size_t line = groupOut.rfind('\n', evidence);
    groupOut.erase(line, groupOut.find('\n', evidence) - line);
  }
  const std::size_t heading = groupOut.find(notKnownByGroup);
  ASSERT_NE(heading, std::string::npos) << byGroup.out;
  groupOut.replace(heading, notKnownByGroup.size(), "values not known (\"?\")");
  EXPECT_EQ(byFile.out.substr(0, fileBody), groupOut.substr(0, groupOut.find('\n')));
  EXPECT_EQ(byFile.out.substr(fileBody), groupOut.substr(groupOut.find('\n')));
}

TEST(MatrixFileTest, GivesTheFiguresOfTheGroupsDataBaseHoldingTheSameMatrix) {
  for (OrganismGroup group = 1; group <= kGroupCount; ++group) {
    SCOPED_TRACE("group " + std::to_string(group));
    TempDir bundled, imported;
    copyBundledDataWithEvidence(bundled);
    copyBundledDataWithEvidence(imported);
    const std::string number = std::to_string(group);
    const std::optional<std::string> evidenceFile = evidenceFileName(selectGroupRow(group));
    ASSERT_TRUE(evidenceFile);
    ASSERT_TRUE(std::filesystem::exists(bundled.path() / *evidenceFile));

    // The export writes "?" where the evidence file says the value is not
    // known, and imports to the same data base files byte for byte.
    ToolRun exported = runTool({"export", number, bundled.path().string()});
    ASSERT_EQ(exported.status, kToolSuccess) << exported.err;
    const std::string file = (bundled.path() / "matrix.csv").string();
    bundled.write("matrix.csv", exported.out);
    ToolRun import = runTool({"import", number, file, imported.path().string()});
    ASSERT_EQ(import.status, kToolSuccess) << import.err;
    for (const auto& entry : std::filesystem::directory_iterator(bundled.path())) {
      if (entry.path().extension() == ".DAT") {
        EXPECT_EQ(fileBytes(imported.path() / entry.path().filename()), fileBytes(entry.path()))
            << entry.path().filename();
      }
    }

    const std::string isolates = isolatesCsv(selectGroupRow(group).testCount, 400, group);
    ToolRun byGroup = runTool({"identify", number, imported.path().string()}, isolates);
    ToolRun byFile = runTool({"identify", "--matrix", file}, isolates);
    EXPECT_EQ(byGroup.status, byFile.status);
    EXPECT_EQ(byFile.err, byGroup.err);
    EXPECT_EQ(byFile.out, byGroup.out);

    // The export as written: its "?" are the values the evidence file
    // leaves without a row, and a 50 in it is variable, as the group's
    // evaluate and plot count and draw them with the evidence file.
    expectTheSameEvaluation(runTool({"evaluate", number, imported.path().string()}),
                            runTool({"evaluate", "--matrix", file}), file,
                            "values not known (without a row in " + *evidenceFile + ")");
    byGroup = runTool({"plot", number, imported.path().string()});
    byFile = runTool({"plot", "--matrix", file});
    ASSERT_EQ(byFile.status, kToolSuccess) << byFile.err;
    EXPECT_EQ(withoutTitle(byFile.out, file), withoutTitle(byGroup.out, builtInGroup(group).label));

    // Without its evidence file a data base holds every value not known as
    // 50, and export writes 50, and evaluate and plot count and draw every
    // 50 so: as a file whose every 50 is "?".
    std::filesystem::remove(imported.path() / *evidenceFile);
    ToolRun plain = runTool({"export", number, imported.path().string()});
    ASSERT_EQ(plain.status, kToolSuccess) << plain.err;
    const std::regex notKnownCell(",\\?(?=[,\r])");
    EXPECT_EQ(plain.out, std::regex_replace(exported.out, notKnownCell, ",50"));
    const std::string unknowns = (bundled.path() / "unknowns.csv").string();
    bundled.write("unknowns.csv", std::regex_replace(plain.out, std::regex(",50(?=[,\r])"), ",?"));
    expectTheSameEvaluation(runTool({"evaluate", number, imported.path().string()}),
                            runTool({"evaluate", "--matrix", unknowns}), unknowns,
                            "values 50 (\"not known\")");
    byGroup = runTool({"plot", number, imported.path().string()});
    byFile = runTool({"plot", "--matrix", unknowns});
    ASSERT_EQ(byFile.status, kToolSuccess) << byFile.err;
    EXPECT_EQ(withoutTitle(byFile.out, unknowns),
              withoutTitle(byGroup.out, builtInGroup(group).label));
  }
}

TEST(MatrixFileTest, AMatrixOfAnySizeUpToTheLimitsIsIdentifiedAgainst) {
  // 30 tests, more than any group has: species 1 is positive in every test,
  // species 2 negative, species 3 half and half.
  std::vector<std::vector<std::string>> rows(3, std::vector<std::string>(30));
  for (int t = 0; t < 30; ++t) {
    rows[0][static_cast<std::size_t>(t)] = "99";
    rows[1][static_cast<std::size_t>(t)] = "1";
    rows[2][static_cast<std::size_t>(t)] = t < 15 ? "99" : "1";
  }
  TempDir dir;
  dir.write("wide.csv", matrixCsv(rows));
  const std::string file = (dir.path() / "wide.csv").string();
  ToolRun run = runTool({"identify", "--matrix", file}, "all positive," + std::string(30, '+') +
                                                            "\nhalf," + std::string(15, '+') +
                                                            std::string(15, '-') + "\n");
  ASSERT_EQ(run.status, kToolSuccess) << run.err;
  EXPECT_NE(run.out.find("\r\nall positive,1,1,S1,1.000,,"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\r\nhalf,1,3,S3,1.000,,"), std::string::npos) << run.out;

  struct Case {
    const char* what;
    int species, tests;
    std::string message;  // empty: read
  } cases[] = {
      {"the largest", kLargestMatrixSpecies, 2, ""},
      {"one species too many", kLargestMatrixSpecies + 1, 2,
       "row 5002: the file holds 5001 species rows; at most 5000 are read"},
      {"the most tests", 2, kLargestMatrixTests, ""},
      {"one test too many", 2, kLargestMatrixTests + 1,
       "row 1, column 152: the header names 151 tests; at most 150 are read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("sized.csv", matrixCsv(std::vector<std::vector<std::string>>(
                               static_cast<std::size_t>(c.species),
                               std::vector<std::string>(static_cast<std::size_t>(c.tests), "50"))));
    const std::string sized = (dir.path() / "sized.csv").string();
    run = runTool({"identify", "--matrix", sized},
                  "I1," + std::string(static_cast<std::size_t>(c.tests), '+') + "\n");
    if (c.message.empty()) {
      EXPECT_EQ(run.status, kToolSuccess) << run.err;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.status, kToolCannotRun);
      EXPECT_NE(run.err.find(sized + ": " + c.message), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST(MatrixFileTest, NotKnownIsScoredAs50) {
  TempDir dir;
  dir.write("fifty.csv", matrixCsv({{"50", "90"}, {"10", "20"}}));
  dir.write("unknown.csv", matrixCsv({{"?", "90"}, {"10", "20"}}));
  const std::string isolates = isolatesCsv(2, 20, 7);
  ToolRun fifty = runTool({"identify", "--matrix", (dir.path() / "fifty.csv").string()}, isolates);
  ToolRun unknown =
      runTool({"identify", "--matrix", (dir.path() / "unknown.csv").string()}, isolates);
  ASSERT_EQ(unknown.status, kToolSuccess) << unknown.err;
  EXPECT_EQ(unknown.out, fifty.out);
}

TEST(MatrixFileTest, AFileThatCannotServeIsRefusedWithEachFaultAndNothingWritten) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> messages;
  } cases[] = {
      {"a value out of range and a name repeated",
       matrixCsv({{"50", "101"}, {"1", "x"}}) + "S1,1,1\r\n",
       {"row 2, column 3: \"101\" is not a whole number from 0 to 100",
        "row 3, column 3: \"x\" is not a whole number from 0 to 100",
        "row 4, column 1: the species name \"S1\" is also in row 2"}},
      {"a short row",
       "species,T1,T2\r\nS1,50\r\n",
       {"row 2, column 3: the row has 2 columns, not 3 (the species name and 2 percentages)"}},
      {"no species", "species,T1\r\n", {"row 2: the file holds no species row"}},
      {"no test", "species\r\nS1\r\n", {"row 1, column 2: the header names no test"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("bad.csv", c.csv);
    const std::string file = (dir.path() / "bad.csv").string();
    for (std::string command : {"identify", "evaluate", "plot"}) {
      ToolRun run = runTool({command, "--matrix", file}, "I1,++\n");
      EXPECT_EQ(run.status, kToolCannotRun) << command;
      EXPECT_EQ(run.out, "") << command;
      for (const std::string& message : c.messages)
        EXPECT_NE(run.err.find(file + ": " + message + "\n"), std::string::npos)
            << command << ": " << run.err;
      EXPECT_NE(run.err.find("korvid-matrix: " + file + " refused\n"), std::string::npos)
          << run.err;
    }
  }
  // import keeps the group's size, and says where a matrix of another size goes.
  dir.write("small.csv", matrixCsv({{"50", "90"}, {"10", "20"}}));
  ToolRun import =
      runTool({"import", "4", (dir.path() / "small.csv").string(), dir.path().string()});
  EXPECT_EQ(import.status, kToolFindings);
  for (std::string message :
       {"the header names 2 tests; the group has 12; a matrix of another size is read with "
        "--matrix FILE.csv",
        "the file holds 2 species rows; the group has 12 species; a matrix of another size"})
    EXPECT_NE(import.err.find(message), std::string::npos) << import.err;

  ToolRun missing = runTool({"evaluate", "--matrix", (dir.path() / "none.csv").string()});
  EXPECT_EQ(missing.status, kToolCannotRun);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  ToolRun both = runTool({"evaluate", "2", "--matrix", (dir.path() / "bad.csv").string()});
  EXPECT_EQ(both.status, kToolCannotRun);
  EXPECT_NE(both.err.find("--matrix FILE.csv stands in place of GROUP [DIR]"), std::string::npos)
      << both.err;
}

TEST(MatrixFileTest, AFileWithoutEndOrLargerThanAnyMatrixIsRefusedUnread) {
  // A matrix of the largest size with the longest names takes a few
  // megabytes; a device or a file far larger is not read into memory whole.
  TempDir dir;
  const std::filesystem::path large = dir.path() / "large.csv";
  dir.write("large.csv", "");
  std::filesystem::resize_file(large, kLargestMatrixFileBytes + 1);
  struct Case {
    std::string file;
    std::vector<std::string> command;
  } cases[] = {
      {"/dev/zero", {"identify", "--matrix", "/dev/zero"}},
      {"/dev/zero", {"evaluate", "--matrix", "/dev/zero"}},
      {"/dev/zero", {"plot", "--matrix", "/dev/zero"}},
      {"/dev/zero", {"import", "4", "/dev/zero", dir.path().string()}},
      {large.string(), {"evaluate", "--matrix", large.string()}},
      {large.string(), {"import", "4", large.string(), dir.path().string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.front() + " " + c.file);
    ToolRun run = runTool(c.command, "I1,++\n");
    EXPECT_EQ(run.status, kToolCannotRun);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvid-matrix: cannot read " + c.file + ": it holds more than " +
                           std::to_string(kLargestMatrixFileBytes) +
                           " bytes, more than any matrix file\n");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // A file of the largest size is read, and judged by what it holds.
  std::filesystem::resize_file(large, kLargestMatrixFileBytes);
  ToolRun run = runTool({"evaluate", "--matrix", large.string()});
  EXPECT_EQ(run.status, kToolCannotRun);
  EXPECT_EQ(run.err.find("bytes, more than any matrix file"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(large.string() + " refused"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace korvid
