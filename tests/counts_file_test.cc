// The counts behind a matrix's values (build --counts FILE) read beside the
// matrix by check, evaluate and plot.
#include "matrix/counts_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "matrix/matrix_file.h"
#include "matrix_fixture.h"

namespace korvid {
namespace {

// Two species and three tests, worked by hand: 17 of 20 give 85; no strain
// tested, ?; 0 of 12, 1 (0 is written as 1); 1 of 3, 33; 2 of 4, 50 (a
// value measured, variable); 4 of 4, 99. Beta rests on at most 4 strains.
constexpr std::string_view kMatrix =
    "species,T1,T2,T3\r\n"
    "Alpha,85,?,1\r\n"
    "Beta,33,50,99\r\n";
constexpr std::string_view kCounts =
    "species,test,positive,tested\r\n"
    "Alpha,T1,17,20\r\n"
    "Alpha,T2,0,0\r\n"
    "Alpha,T3,0,12\r\n"
    "Beta,T1,1,3\r\n"
    "Beta,T2,2,4\r\n"
    "Beta,T3,4,4\r\n";

// The counts with row `row` (the header is row 1) replaced by `line`, or
// left out when `line` is empty.
std::string countsWithRow(int row, const std::string& line) {
  std::string counts;
  int number = 0;
  std::size_t start = 0;
  const std::string all(kCounts);
  while (start < all.size()) {
    const std::size_t end = all.find("\r\n", start) + 2;
    if (++number != row)
      counts += all.substr(start, end - start);
    else if (!line.empty())
      counts += line + "\r\n";
    start = end;
  }
  return counts;
}

struct CountsFixture {
  TempDir dir;
  std::string matrix = (dir.path() / "m.csv").string();
  std::string counts = (dir.path() / "c.csv").string();
  CountsFixture(std::string_view matrixCsv = kMatrix, std::string_view countsCsv = kCounts) {
    dir.write("m.csv", matrixCsv);
    dir.write("c.csv", countsCsv);
  }
};

TEST(CountsFileTest, CountsThatBuildWroteDescribeItsMatrix) {
  // Names as build writes them: one a spreadsheet would run as a formula,
  // after an apostrophe; one beyond ASCII, in code page 437 inside.
  TempDir dir;
  dir.write("strains.csv",
            "strain,species,Gel,\xC3\xA9sculine\r\n"
            "A1,=Alpha,+,-\r\nA2,=Alpha,+,0\r\nB1,B\xC3\xA9ta,-,+\r\n");
  const std::string matrix = (dir.path() / "m.csv").string();
  const std::string counts = (dir.path() / "c.csv").string();
  ToolRun build = runTool({"build", (dir.path() / "strains.csv").string(), "--counts", counts});
  ASSERT_EQ(build.status, kToolSuccess) << build.err;
  dir.write("m.csv", build.out);
  ASSERT_NE(fileBytes(counts).find("'=Alpha,Gel,2,2"), std::string::npos) << fileBytes(counts);

  ToolRun check = runTool({"check", "--matrix", matrix, "--counts", counts});
  EXPECT_EQ(check.status, kToolSuccess) << check.out << check.err;
  EXPECT_EQ(check.out, "Matrix file " + matrix +
                           "\n"
                           "  read: 2 species, 2 tests, 4 values, 0 not known (?)\n"
                           "  serves every identification\n"
                           "Counts file " +
                           counts +
                           "\n"
                           "  each value of " +
                           matrix +
                           " is the one its counts give; 4 rest on fewer than 5 strains tested\n"
                           "\n"
                           "The matrix can serve every identification, and " +
                           counts + " describes its values.\n");
  EXPECT_EQ(check.err, "");
  for (std::string command : {"evaluate", "plot"}) {
    ToolRun run = runTool({command, "--matrix", matrix, "--counts", counts});
    EXPECT_NE(run.status, kToolCannotRun) << command << ": " << run.err;
    EXPECT_EQ(run.err, "") << command;
  }
}

TEST(CountsFileTest, EachFaultIsNamedByRowAndColumnAndTheFileRefused) {
  struct Case {
    const char* what;
    std::string counts;
    std::vector<std::string> messages;  // each after "c.csv: row "
  } cases[] = {
      {"a missing row", countsWithRow(6, ""), {"7: no row for \"Beta\" in \"T2\" of M"}},
      {"a repeated row",
       std::string(kCounts) + "Alpha,T1,17,20\r\n",
       {"8, column 1: \"Alpha\" in \"T1\" is also in row 2"}},
      {"an unknown species",
       countsWithRow(2, "Gamma,T1,17,20"),
       {"2, column 1: the species \"Gamma\" is not in M",
        "8: no row for \"Alpha\" in \"T1\" of M"}},
      {"a species in another case",
       countsWithRow(2, "alpha,T1,17,20"),
       {"2, column 1: the species \"alpha\" is not in M"}},
      {"an unknown test",
       countsWithRow(2, "Alpha,T9,17,20"),
       {"2, column 2: the test \"T9\" is not in M", "8: no row for \"Alpha\" in \"T1\" of M"}},
      {"more positive than tested",
       countsWithRow(2, "Alpha,T1,21,20"),
       {"2, column 3: 21 positive of 20 tested: more than were tested"}},
      {"a count that is no number",
       countsWithRow(2, "Alpha,T1,x,20"),
       {"2, column 3: \"x\" is not a whole number of strains from 0 to 10000000"}},
      {"a count with a fraction",
       countsWithRow(2, "Alpha,T1,17,20.5"),
       {"2, column 4: \"20.5\" is not a whole number of strains from 0 to 10000000"}},
      {"a negative count",
       countsWithRow(2, "Alpha,T1,-1,20"),
       {"2, column 3: \"-1\" is not a whole number of strains from 0 to 10000000"}},
      {"more strains than a count may give",
       countsWithRow(2, "Alpha,T1,17,10000001"),
       {"2, column 4: \"10000001\" is not a whole number of strains from 0 to 10000000"}},
      {"a value the counts do not give",
       countsWithRow(2, "Alpha,T1,16,20"),
       {"2: M holds 85 for \"Alpha\" in \"T1\"; 16 of 20 strains positive give 80"}},
      {"? where strains were tested",
       countsWithRow(3, "Alpha,T2,1,2"),
       {"3: M holds ? for \"Alpha\" in \"T2\"; 1 of 2 strains positive give 50"}},
      {"a number where no strain was tested",
       countsWithRow(6, "Beta,T2,0,0"),
       {"6: M holds 50 for \"Beta\" in \"T2\"; no strain tested gives ?"}},
      {"a row of three columns",
       countsWithRow(2, "Alpha,T1,17"),
       {"2, column 4: the row has 3 columns, not 4 (species, test, positive, tested)"}},
      {"another header",
       countsWithRow(1, "species,test,tested,positive"),
       {"1: the header row must be \"species\", \"test\", \"positive\", \"tested\", as "
        "build --counts writes it"}},
      {"a malformed row",
       countsWithRow(2, "Alpha,\"T1"),
       {"2, column 2: the quoted field is not closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountsFixture files(kMatrix, c.counts);
    // The matrix's name in the messages is the one it was given by.
    const std::string matrixName = files.matrix;
    auto expected = [&](const std::string& message) {
      return files.counts + ": row " +
             std::regex_replace(message, std::regex(" M\\b"), " " + matrixName) + "\n";
    };
    ToolRun check = runTool({"check", "--matrix", files.matrix, "--counts", files.counts});
    EXPECT_EQ(check.status, kToolFindings);
    for (const std::string& message : c.messages)
      EXPECT_NE(check.out.find("  " + expected(message)), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("  does not describe " + files.matrix + "\n"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("The matrix can serve every identification, but " + files.counts +
                             " does not describe its values.\n"),
              std::string::npos)
        << check.out;
    for (std::string command : {"evaluate", "plot"}) {
      ToolRun run = runTool({command, "--matrix", files.matrix, "--counts", files.counts});
      EXPECT_EQ(run.status, kToolCannotRun) << command;
      EXPECT_EQ(run.out, "") << command;
      for (const std::string& message : c.messages)
        EXPECT_NE(run.err.find(expected(message)), std::string::npos) << command << ": " << run.err;
      EXPECT_NE(run.err.find("korvid-matrix: " + files.counts + " refused\n"), std::string::npos)
          << run.err;
    }
  }
}

TEST(CountsFileTest, ACountsFileOfAHeaderAloneNamesTheFirstCellsAndCountsTheRest) {
  std::string matrix = "species";
  for (int t = 1; t <= 10; ++t) matrix += ",T" + std::to_string(t);
  matrix += "\r\n";
  for (int s = 1; s <= 10; ++s) {
    matrix += "S" + std::to_string(s);
    for (int t = 1; t <= 10; ++t) matrix += ",?";
    matrix += "\r\n";
  }
  CountsFixture files(matrix, "species,test,positive,tested\r\n");
  ToolRun run = runTool({"evaluate", "--matrix", files.matrix, "--counts", files.counts});
  EXPECT_EQ(run.status, kToolCannotRun);
  EXPECT_NE(run.err.find(files.counts + ": row 2: no row for \"S1\" in \"T10\" of " + files.matrix +
                         "\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("\"S2\" in \"T1\""), std::string::npos) << run.err;
  EXPECT_NE(
      run.err.find(files.counts + ": row 2: no row for 90 more cells of " + files.matrix + "\n"),
      std::string::npos)
      << run.err;
}

TEST(CountsFileTest, ParsedCountsGiveEachCellAndTheFewStrainsBehindIt) {
  ImportedMatrix imported = parseMatrixCsv(kMatrix);
  ASSERT_TRUE(imported.errors.empty());
  std::unique_ptr<MatrixFile> matrix = matrixFileOf("M", std::move(imported));
  ReadCounts read = parseCountsCsv(kCounts, *matrix);
  ASSERT_TRUE(read.errors.empty()) << read.errors.front().message;
  const MatrixCounts& counts = read.counts;
  EXPECT_EQ(counts.positive(1, 1), 17);
  EXPECT_EQ(counts.tested(1, 1), 20);
  EXPECT_EQ(counts.positive(2, 2), 2);
  EXPECT_EQ(counts.tested(2, 2), 4);
  EXPECT_EQ(counts.strainsTested(1), 20);
  EXPECT_EQ(counts.strainsTested(2), 4);
  EXPECT_FALSE(counts.restsOnFew(1, 2));  // no strain tested: not known
  EXPECT_FALSE(counts.restsOnFew(1, 3));  // 12 strains
  EXPECT_TRUE(counts.restsOnFew(2, 1));   // 3 strains
  EXPECT_EQ(counts.fewStrainValues(1), 0);
  EXPECT_EQ(counts.fewStrainValues(2), 3);
}

TEST(CountsFileTest, EvaluateSaysWhatTheValuesRestOnAfterItsReport) {
  CountsFixture files;
  ToolRun plain = runTool({"evaluate", "--matrix", files.matrix});
  ToolRun run = runTool({"evaluate", "--matrix", files.matrix, "--counts", files.counts});
  EXPECT_EQ(run.status, plain.status);
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.out.rfind(plain.out, 0), 0u) << run.out;
  EXPECT_EQ(run.out.substr(plain.out.size()),
            "\nWhat the values rest on (" + files.counts +
                "): each species' strains (the most tested in any one test) and its values "
                "resting on fewer than 5 strains tested, which can take only a few values (of 3 "
                "strains: 1, 33, 67 or 99; values not known are not counted):\n"
                "  1 Alpha: 20 strains; 0 of 3 values on fewer than 5 strains (0%)\n"
                "  2 Beta: 4 strains; 3 of 3 values on fewer than 5 strains (100%)\n"
                "  all: 24 strains; 3 of 6 values on fewer than 5 strains (50%)\n");
  // One strain is one strain.
  CountsFixture single("species,T1\r\nAlpha,99\r\n",
                       "species,test,positive,tested\r\nAlpha,T1,1,1\r\n");
  ToolRun one = runTool({"evaluate", "--matrix", single.matrix, "--counts", single.counts});
  EXPECT_NE(one.out.find("  1 Alpha: 1 strain; 1 of 1 values on fewer than 5 strains (100%)\n"),
            std::string::npos)
      << one.out;
}

TEST(CountsFileTest, PlotTellsTheCountsInEachTooltipAndMarksTheFewStrains) {
  CountsFixture files;
  ToolRun plain = runTool({"plot", "--matrix", files.matrix});
  ToolRun run = runTool({"plot", "--matrix", files.matrix, "--counts", files.counts});
  ASSERT_EQ(run.status, kToolSuccess) << run.err;
  const std::string& svg = run.out;
  for (std::string tooltip : {"<title>1 Alpha, T1: 85 (17 of 20 positive)</title>",
                              "<title>1 Alpha, T2: not known (not tested)</title>",
                              "<title>1 Alpha, T3: 1 (0 of 12 positive)</title>",
                              "<title>2 Beta, T1: 33 (1 of 3 positive)</title>",
                              "<title>2 Beta, T2: 50 (2 of 4 positive)</title>"})
    EXPECT_NE(svg.find(tooltip), std::string::npos) << tooltip;
  // The dot follows each of Beta's cells, over its shade, and none of Alpha's.
  const std::string dot = "<circle class=\"few\"";
  for (int test = 1; test <= 3; ++test) {
    for (int species = 1; species <= 2; ++species) {
      const std::string id = "id=\"cell-" + std::to_string(species) + "-" + std::to_string(test);
      const std::size_t cell = svg.find(id);
      ASSERT_NE(cell, std::string::npos) << id;
      const std::size_t next = svg.find("\n", cell) + 1;
      EXPECT_EQ(svg.compare(next, dot.size(), dot) == 0, species == 2) << id;
    }
  }
  EXPECT_NE(svg.find("fill=\"#4292c6\">"), std::string::npos);  // Beta's 50, still shaded
  // The legend: a bordered square with the dot, and what it means.
  const std::regex legend(
      "<rect x=\"\\d+\" y=\"\\d+\" width=\"15\" height=\"15\" fill=\"#[0-9a-f]{6}\" "
      "stroke=\"#636363\"></rect>\n<circle class=\"few\"[^\n]*/>\n<text[^>]*>fewer than 5 "
      "strains tested</text>\n");
  EXPECT_TRUE(std::regex_search(svg, legend)) << svg;
  std::size_t dots = 0;
  for (std::size_t at = svg.find(dot); at != std::string::npos; at = svg.find(dot, at + 1)) ++dots;
  EXPECT_EQ(dots, 3u + 1u);

  EXPECT_EQ(plain.out.find("<circle"), std::string::npos);
  EXPECT_EQ(plain.out.find("positive)"), std::string::npos);
}

// The help's texts are constant, so the number of strains they call few is
// written out in them: it must be the one that evaluate and plot use.
TEST(CountsFileTest, HelpGivesTheFewStrainsAsEvaluateAndPlotCountThem) {
  const std::regex few("fewer than ([0-9]+) strains");
  int stated = 0;
  for (std::string command : {"check", "evaluate", "plot"}) {
    ToolRun run = runTool({"help", command});
    ASSERT_EQ(run.status, kToolSuccess) << command;
    std::string text = run.out;
    std::replace(text.begin(), text.end(), '\n', ' ');
    for (auto match = std::sregex_iterator(text.begin(), text.end(), few);
         match != std::sregex_iterator(); ++match, ++stated)
      EXPECT_EQ(std::stoi((*match)[1]), kFewStrains) << command << ": \"" << match->str() << "\"";
  }
  EXPECT_GT(stated, 0) << "the help no longer says which values rest on few strains";
}

TEST(CountsFileTest, PlotWritesOverNeitherTheMatrixNorItsCounts) {
  CountsFixture files;
  for (const std::string* target : {&files.matrix, &files.counts}) {
    ToolRun run =
        runTool({"plot", "--matrix", files.matrix, "--counts", files.counts, "-o", *target});
    EXPECT_EQ(run.status, kToolCannotRun) << *target;
    EXPECT_NE(run.err.find("cannot write " + *target + ": it is the "), std::string::npos)
        << run.err;
  }
  EXPECT_EQ(fileBytes(files.matrix), kMatrix);
  EXPECT_EQ(fileBytes(files.counts), kCounts);
}

TEST(CheckMatrixFileTest, FaultsOfTheMatrixAreFindings) {
  struct Case {
    const char* what;
    std::string matrix;
    std::vector<std::string> lines;  // of the output, in order
  } cases[] = {
      {"a value that is no percentage",
       "species,T1,T2\r\nAlpha,85,x\r\n",
       {"  M: row 2, column 3: \"x\" is not a whole number from 0 to 100",
        "  cannot serve every identification", "  not checked: M has faults",
        "The matrix cannot serve every identification."}},
      {"a value of 0",
       "species,T1,T2,T3\r\nAlpha,85,?,0\r\nBeta,33,50,99\r\n",
       {"  M: row 2, column 4: warning: 0: a \"+\" result in this test ends every "
        "identification against the matrix with \"Illegal function call\"",
        "  read: 2 species, 3 tests, 6 values, 1 not known (?)",
        "  cannot serve every identification",
        "  C: row 4: M holds 0 for \"Alpha\" in \"T3\"; 0 of 12 strains positive give 1",
        "The matrix cannot serve every identification, and C does not describe its values."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountsFixture files(c.matrix);
    ToolRun run = runTool({"check", "--matrix", files.matrix, "--counts", files.counts});
    EXPECT_EQ(run.status, kToolFindings);
    EXPECT_EQ(run.err, "");
    std::size_t from = 0;
    for (std::string line : c.lines) {
      line = std::regex_replace(line, std::regex("\\bM\\b"), files.matrix);
      line = std::regex_replace(line, std::regex("\\bC\\b"), files.counts);
      const std::size_t at = run.out.find(line + "\n", from);
      EXPECT_NE(at, std::string::npos) << line << "\nin\n" << run.out;
      if (at != std::string::npos) from = at;
    }
  }
  // Without counts the matrix alone is judged.
  CountsFixture files;
  ToolRun alone = runTool({"check", "--matrix", files.matrix});
  EXPECT_EQ(alone.status, kToolSuccess);
  EXPECT_EQ(alone.out, "Matrix file " + files.matrix +
                           "\n  read: 2 species, 3 tests, 6 values, 1 not known (?)\n"
                           "  serves every identification\n"
                           "\nThe matrix can serve every identification.\n");
}

TEST(CheckMatrixFileTest, WhatCannotBeReadOrMeantEndsWithStatus2) {
  CountsFixture files;
  const std::string none = (files.dir.path() / "none.csv").string();
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"check", "--matrix", none}, "korvid-matrix: cannot read " + none},
      {{"check", "--matrix", files.matrix, "--counts", none}, "korvid-matrix: cannot read " + none},
      {{"check", "--matrix", files.matrix, "--counts", "/dev/zero"},
       "korvid-matrix: cannot read /dev/zero: it holds more than"},
      {{"evaluate", "--matrix", files.matrix, "--counts", none},
       "korvid-matrix: cannot read " + none},
      {{"check", "--counts", files.counts}, "--counts FILE is read beside --matrix FILE.csv"},
      {{"evaluate", "2", "--counts", files.counts},
       "--counts FILE is read beside --matrix FILE.csv"},
      {{"plot", "--matrix", files.matrix, "--counts="}, "--counts: '' is no file name"},
      {{"check", ".", "--matrix", files.matrix}, "--matrix FILE.csv stands in place of [DIR]"},
      {{"identify", "--matrix", files.matrix, "--counts", files.counts},
       "unknown option '--counts'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    ToolRun run = runTool(c.arguments, "I1,+++\n");
    EXPECT_EQ(run.status, kToolCannotRun);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace korvid
