// The counts behind a matrix's values (build --counts FILE) read beside the
// matrix by check, evaluate and plot.
#include "matrix/counts_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "matrix/csv.h"
#include "matrix/matrix_file.h"
#include "matrix/strain_records.h"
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
// One row for each cell of kMatrix, species by species and test by test within each, so species s
// in test t stands in row 2 + (s - 1) * 3 + (t - 1): Beta in T2 is row 2 + 3 + 1 = 6. The row
// numbers passed to countsWithRow, and those in the expected messages, rest on this order.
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
    // The end lies past the line's CR LF, so each piece is copied with its line end. This needs
    // every line of kCounts to end in CR LF: without one, npos + 2 would wrap round to 1 and the
    // loop would start over.
    const std::size_t end = all.find("\r\n", start) + 2;
    // The number goes up for each line, replaced or not, so it is the row of the line at start.
    // The replacement may itself hold line ends, which is how a test puts an empty line among the
    // rows.
    if (++number != row)
      counts += all.substr(start, end - start);
    else if (!line.empty())
      counts += line + "\r\n";
    start = end;
  }
  return counts;
}

// A matrix file and a counts file side by side in one directory. The strings matrix and counts are
// the paths of the files, not their contents.
struct CountsFixture {
  // Stays the first member: members are initialised in the order they are declared, and both paths
  // below are made from it.
  TempDir dir;
  std::string matrix = (dir.path() / "m.csv").string();
  std::string counts = (dir.path() / "c.csv").string();
  // The defaults describe each other without a fault, so a test passes only the file it wants to
  // spoil, and what is then reported comes from that change.
  CountsFixture(std::string_view matrixCsv = kMatrix, std::string_view countsCsv = kCounts) {
    dir.write("m.csv", matrixCsv);
    dir.write("c.csv", countsCsv);
  }
};

TEST(CountsFileTest, CountsThatBuildWroteDescribeItsMatrix) {
  // Names as build writes them: one a spreadsheet would run as a formula,
  // after an apostrophe; one beyond ASCII, in code page 437 inside.
  TempDir dir;
  // The bytes C3 A9 are an e with an acute accent in UTF-8. The first species has two strains and
  // the second has one, so all four values of the matrix rest on fewer than 5 strains, which is
  // the 4 in the output expected of check.
  dir.write("strains.csv",
            "strain,species,Gel,\xC3\xA9sculine\r\n"
            "A1,=Alpha,+,-\r\nA2,=Alpha,+,0\r\nB1,B\xC3\xA9ta,-,+\r\n");
  const std::string matrix = (dir.path() / "m.csv").string();
  const std::string counts = (dir.path() / "c.csv").string();
  ToolRun build = runTool({"build", (dir.path() / "strains.csv").string(), "--counts", counts});
  ASSERT_EQ(build.status, kToolSuccess) << build.err;
  // The matrix is what build printed, saved byte for byte, so check compares two files that came
  // from one and the same run.
  dir.write("m.csv", build.out);
  // The 2,2 are the + of A1 and of A2 in Gel: two positive of two tested.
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
  // Only the status of a refusal is ruled out here. Another status may come from the report
  // itself, whatever the counts say, and is not this test's concern.
  for (std::string command : {"evaluate", "plot"}) {
    ToolRun run = runTool({command, "--matrix", matrix, "--counts", counts});
    EXPECT_NE(run.status, kToolCannotRun) << command << ": " << run.err;
    EXPECT_EQ(run.err, "") << command;
  }
}

TEST(CountsFileTest, EachFaultIsNamedByRowAndColumnAndTheFileRefused) {
  // In a message a lone M stands for the path of the matrix, which is known only once the fixture
  // exists. A missing cell has no row of its own and is reported at the row after the last one:
  // with row 6 left out six rows remain, so it is row 7, while a file that keeps all seven rows
  // but misnames one gives row 8.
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
      {"a row past the header and a row per cell",
       std::string(kCounts) + "Gamma,T1,1,1\r\n",
       {"8, column 1: the species \"Gamma\" is not in M",
        "8: more rows than the header and one for each of the 6 cells of M; the file is read no "
        "further"}},
  };
  // Each message is looked for by itself, so a case need not list every fault its file has. The
  // matrix is the good one throughout, which is why check can say each time that it serves every
  // identification although the counts are refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountsFixture files(kMatrix, c.counts);
    // The matrix's name in the messages is the one it was given by.
    const std::string matrixName = files.matrix;
    // Only an M that follows a space and ends a word is replaced, which leaves a capital M inside
    // a longer word alone. The path serves as a replacement format, in which a $ would have a
    // meaning of its own.
    auto expected = [&](const std::string& message) {
      return files.counts + ": row " +
             std::regex_replace(message, std::regex(" M\\b"), " " + matrixName) + "\n";
    };
    // For check the faults are its result: they go to standard output, indented by two spaces, and
    // the status is that of findings.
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
    // These two commands need the counts for their own output, so the same faults stop them:
    // nothing may reach standard output, and the messages come unindented on standard error, with
    // the refusal of the file after them.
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
  // Ten species by ten tests, each value ?, make 100 cells. The matrix itself has no number that
  // counts could contradict, so the missing rows are what is left to report.
  std::string matrix = "species";
  for (int t = 1; t <= 10; ++t) matrix += ",T" + std::to_string(t);
  matrix += "\r\n";
  for (int s = 1; s <= 10; ++s) {
    matrix += "S" + std::to_string(s);
    for (int t = 1; t <= 10; ++t) matrix += ",?";
    matrix += "\r\n";
  }
  // With the header as its only row, the file has its missing cells reported at row 2.
  CountsFixture files(matrix, "species,test,positive,tested\r\n");
  ToolRun run = runTool({"evaluate", "--matrix", files.matrix, "--counts", files.counts});
  EXPECT_EQ(run.status, kToolCannotRun);
  // Ten cells are named, in the order of the matrix: S1 in T10 is the tenth and the last of them,
  // S2 in T1 would be the eleventh, and the other 100 - 10 = 90 are only counted.
  EXPECT_NE(run.err.find(files.counts + ": row 2: no row for \"S1\" in \"T10\" of " + files.matrix +
                         "\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("\"S2\" in \"T1\""), std::string::npos) << run.err;
  EXPECT_NE(
      run.err.find(files.counts + ": row 2: no row for 90 more cells of " + files.matrix + "\n"),
      std::string::npos)
      << run.err;

  // A row per cell, each of a species the matrix lacks: 100 faults and the
  // 11 of the missing rows, of which the first 50 are listed and the rest
  // counted.
  std::string unknown = "species,test,positive,tested\r\n";
  // A hundred rows and the header are just as many as the 100 cells allow, so the fault of too
  // many rows stays out of the sum. Each name carries its own row number, which lets the checks
  // below tell where the list stops.
  for (int row = 2; row <= 101; ++row) unknown += "Z" + std::to_string(row) + ",T1,1,1\r\n";
  files.dir.write("c.csv", unknown);
  ToolRun many = runTool({"check", "--matrix", files.matrix, "--counts", files.counts});
  EXPECT_EQ(many.status, kToolFindings);
  // The 50 faults listed are those of rows 2 to 51, so Z51 is the last one named and Z52 must not
  // appear. Of 100 + 11 = 111 faults, 111 - 50 = 61 are left to count.
  EXPECT_NE(many.out.find("  " + files.counts + ": row 51, column 1: the species \"Z51\""),
            std::string::npos)
      << many.out;
  EXPECT_EQ(many.out.find("\"Z52\""), std::string::npos) << many.out;
  EXPECT_NE(many.out.find("  " + files.counts + ": 61 more faults\n"), std::string::npos)
      << many.out;
}

TEST(CountsFileTest, ParsedCountsGiveEachCellAndTheFewStrainsBehindIt) {
  ImportedMatrix imported = parseMatrixCsv(kMatrix);
  ASSERT_TRUE(imported.errors.empty());
  // The imported matrix is moved from here and not used again; its errors had to be looked at
  // before this.
  std::unique_ptr<MatrixFile> matrix = matrixFileOf("M", std::move(imported));
  ReadCounts read = parseCountsCsv(kCounts, *matrix);
  // The message is built only when the assertion fails, that is when there is at least one error,
  // so front() is not called on an empty list.
  ASSERT_TRUE(read.errors.empty()) << read.errors.front().message;
  const MatrixCounts& counts = read.counts;
  // Species and tests are numbered from 1, species first: (1, 1) is Alpha in T1 and (2, 2) is Beta
  // in T2.
  EXPECT_EQ(counts.positive(1, 1), 17);
  EXPECT_EQ(counts.tested(1, 1), 20);
  EXPECT_EQ(counts.positive(2, 2), 2);
  EXPECT_EQ(counts.tested(2, 2), 4);
  // A species' strains are the most tested in any one test, not their sum, since the same strain
  // may go through several tests: Alpha's 20, 0 and 12 give 20, not 32, and Beta's 3, 4 and 4 give
  // 4.
  EXPECT_EQ(counts.strainsTested(1), 20);
  EXPECT_EQ(counts.strainsTested(2), 4);
  EXPECT_FALSE(counts.restsOnFew(1, 2));  // no strain tested: not known
  EXPECT_FALSE(counts.restsOnFew(1, 3));  // 12 strains
  EXPECT_TRUE(counts.restsOnFew(2, 1));   // 3 strains
  // Alpha's cell without a strain does not count as resting on few, and its other two have 20 and
  // 12 strains. Beta's three cells have 3, 4 and 4, all below 5.
  EXPECT_EQ(counts.fewStrainValues(1), 0);
  EXPECT_EQ(counts.fewStrainValues(2), 3);
}

TEST(CountsFileTest, EmptyLinesArePassedOverAndTakeNoRowOfTheCells) {
  // A row for every cell, with empty lines among them and after them, as a
  // spreadsheet or an editor may leave them: the rows still describe the
  // matrix, and a fault is still named by its line.
  std::string counts = countsWithRow(3, "\r\nAlpha,T2,0,0\r\n") + "\r\n\n";
  // The file has 11 lines: the seven rows, one empty line before and one after the row of Alpha in
  // T2, and two at the end, the last of them a bare line feed. If empty lines counted as rows,
  // this would exceed the seven that six cells allow, and the file would be refused.
  CountsFixture files(kMatrix, counts);
  ToolRun check = runTool({"check", "--matrix", files.matrix, "--counts", files.counts});
  EXPECT_EQ(check.status, kToolSuccess) << check.out << check.err;
  EXPECT_NE(check.out.find(" describes its values.\n"), std::string::npos) << check.out;

  // The empty line is row 3 here, which moves Alpha in T2 to row 4. There 0 of 1 strain gives a
  // number where the matrix holds ?, so the fault must be named with 4.
  CountsFixture faulty(kMatrix, countsWithRow(3, "\r\nAlpha,T2,0,1"));
  ToolRun refused = runTool({"check", "--matrix", faulty.matrix, "--counts", faulty.counts});
  EXPECT_EQ(refused.status, kToolFindings);
  EXPECT_NE(refused.out.find(faulty.counts + ": row 4: "), std::string::npos) << refused.out;
}

TEST(CountsFileTest, EvaluateSaysWhatTheValuesRestOnAfterItsReport) {
  CountsFixture files;
  // The run without counts is the measure for the other: the counts may add text after the report
  // but change neither the report nor the status.
  ToolRun plain = runTool({"evaluate", "--matrix", files.matrix});
  ToolRun run = runTool({"evaluate", "--matrix", files.matrix, "--counts", files.counts});
  EXPECT_EQ(run.status, plain.status);
  EXPECT_EQ(run.err, "");
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // output begins with the plain report. It has to hold before the rest is cut off by that length.
  ASSERT_EQ(run.out.rfind(plain.out, 0), 0u) << run.out;
  // Each species' total of 3 includes a cell that is not known; such a cell is only kept out of
  // the number resting on few. The last line adds up the species: 20 + 4 = 24 strains, and 0 + 3
  // of 3 + 3 values, which is 50%.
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
  // Drawn without counts, to show at the end that the dots and the numbers of strains come from
  // the counts alone.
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
      // The closing quote is left off, which does for three tests; with ten or more, the text for
      // test 1 could also be found in the id of test 10.
      const std::string id = "id=\"cell-" + std::to_string(species) + "-" + std::to_string(test);
      const std::size_t cell = svg.find(id);
      ASSERT_NE(cell, std::string::npos) << id;
      // Goes to the start of the line after the cell's own. The dot has to stand there, because
      // SVG paints later elements over earlier ones and a dot before its cell would be hidden by
      // the shade.
      const std::size_t next = svg.find("\n", cell) + 1;
      // Comparing the two truths checks both directions at once: a dot must be there for species 2
      // and must not be there for species 1.
      EXPECT_EQ(svg.compare(next, dot.size(), dot) == 0, species == 2) << id;
    }
  }
  EXPECT_NE(svg.find("fill=\"#4292c6\">"), std::string::npos);  // Beta's 50, still shaded
  // The legend: a bordered square with the dot, and what it means.
  const std::regex legend(
      "<rect x=\"\\d+\" y=\"\\d+\" width=\"15\" height=\"15\" fill=\"#[0-9a-f]{6}\" "
      "stroke=\"#636363\"></rect>\n<circle class=\"few\"[^\n]*/>\n<text[^>]*>fewer than 5 "
      "strains tested</text>\n");
  // The expression spans three lines, so square, dot and text must follow each other directly and
  // in this order. Positions and the square's colour are left open, and a change of the layout
  // alone does not fail it.
  EXPECT_TRUE(std::regex_search(svg, legend)) << svg;
  std::size_t dots = 0;
  for (std::size_t at = svg.find(dot); at != std::string::npos; at = svg.find(dot, at + 1)) ++dots;
  // Three dots for Beta's cells and one for the legend. The total catches a dot drawn anywhere
  // else, which the check cell by cell would miss.
  EXPECT_EQ(dots, 3u + 1u);

  EXPECT_EQ(plain.out.find("<circle"), std::string::npos);
  EXPECT_EQ(plain.out.find("positive)"), std::string::npos);
}

// The help's texts are constant, so the number of strains they call few is
// written out in them: it must be the one that evaluate and plot use.
TEST(CountsFileTest, HelpGivesTheFewStrainsAsEvaluateAndPlotCountThem) {
  // Captures the number, so that the text of the help can be compared with the constant instead of
  // being repeated here.
  const std::regex few("fewer than ([0-9]+) strains");
  int stated = 0;
  for (std::string command : {"check", "evaluate", "plot"}) {
    ToolRun run = runTool({"help", command});
    ASSERT_EQ(run.status, kToolSuccess) << command;
    std::string text = run.out;
    // The help is broken into lines, and a phrase that runs over a line end would not match the
    // single spaces of the expression.
    std::replace(text.begin(), text.end(), '\n', ' ');
    // The iterator keeps positions in text, which is why the output was copied into a named string
    // that outlives the loop.
    for (auto match = std::sregex_iterator(text.begin(), text.end(), few);
         match != std::sregex_iterator(); ++match, ++stated)
      EXPECT_EQ(std::stoi((*match)[1]), kFewStrains) << command << ": \"" << match->str() << "\"";
  }
  // Without a match the loop compares nothing and would pass. The number runs over all three
  // commands, so one mention in one of them is enough.
  EXPECT_GT(stated, 0) << "the help no longer says which values rest on few strains";
}

TEST(CountsFileTest, PlotWritesOverNeitherTheMatrixNorItsCounts) {
  CountsFixture files;
  // Each input in turn is named as the output too. The expected message stops before the word that
  // tells which of the two it is, so that it fits both.
  for (const std::string* target : {&files.matrix, &files.counts}) {
    ToolRun run =
        runTool({"plot", "--matrix", files.matrix, "--counts", files.counts, "-o", *target});
    EXPECT_EQ(run.status, kToolCannotRun) << *target;
    EXPECT_NE(run.err.find("cannot write " + *target + ": it is the "), std::string::npos)
        << run.err;
  }
  // The files must still hold every byte: a refusal that came only after the output had been
  // opened and emptied would show here.
  EXPECT_EQ(fileBytes(files.matrix), kMatrix);
  EXPECT_EQ(fileBytes(files.counts), kCounts);
}

TEST(CheckMatrixFileTest, FaultsOfTheMatrixAreFindings) {
  // M and C in the lines stand for the two paths. In the first case a value cannot be read, so
  // there is no whole matrix to hold the counts against and they are not checked. A 0 is read with
  // a warning, so in the second case the counts are compared as well, and 0 of 12, which gives 1,
  // disagrees with it.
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
    // The search for each line starts where the one before was found, which is what makes the
    // order count.
    std::size_t from = 0;
    for (std::string line : c.lines) {
      // Word boundaries are used here because an M or C may be followed by a colon or a space. The
      // second replacement also runs over the path the first one put in; the file name m.csv is in
      // lower case and does not match a capital C.
      line = std::regex_replace(line, std::regex("\\bM\\b"), files.matrix);
      line = std::regex_replace(line, std::regex("\\bC\\b"), files.counts);
      const std::size_t at = run.out.find(line + "\n", from);
      EXPECT_NE(at, std::string::npos) << line << "\nin\n" << run.out;
      // After a miss the place stays where it was, so the remaining lines are still looked for and
      // one missing line does not make all the later ones fail.
      if (at != std::string::npos) from = at;
    }
  }
  // Without counts the matrix alone is judged.
  CountsFixture files;
  // The same good matrix as in the other tests, so the whole output can be compared: no part about
  // a counts file may appear, and the last sentence speaks of the matrix only.
  ToolRun alone = runTool({"check", "--matrix", files.matrix});
  EXPECT_EQ(alone.status, kToolSuccess);
  EXPECT_EQ(alone.out, "Matrix file " + files.matrix +
                           "\n  read: 2 species, 3 tests, 6 values, 1 not known (?)\n"
                           "  serves every identification\n"
                           "\nThe matrix can serve every identification.\n");
}

TEST(CheckMatrixFileTest, WhatCannotBeReadOrMeantEndsWithStatus2) {
  CountsFixture files;
  // No file is written under this name, so opening it has to fail.
  const std::string none = (files.dir.path() / "none.csv").string();
  // A spreadsheet's "Unicode text": UTF-16 with its byte order mark, and
  // UTF-32 without one.
  files.dir.write("wide16.csv", std::string("\xFF\xFEs\0p\0e\0", 8));
  // The length is given because the text holds zero bytes: a string made from the bare literal
  // would end at the first of them, after one character. Four bytes for s and four for p make 8;
  // in the UTF-16 file it is the mark of two bytes and three characters of two.
  files.dir.write("wide32.csv", std::string("s\0\0\0p\0\0\0", 8));
  const std::string wide16 = (files.dir.path() / "wide16.csv").string();
  const std::string wide32 = (files.dir.path() / "wide32.csv").string();
  // The message is a part of what must stand on standard error. Some are cut short where the rest
  // depends on the system's wording or is already checked in full by another case.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"check", "--matrix", none}, "korvid-matrix: cannot read " + none},
      {{"check", "--matrix", files.matrix, "--counts", none}, "korvid-matrix: cannot read " + none},
      {{"check", "--matrix", files.matrix, "--counts", "/dev/zero"},
       "korvid-matrix: cannot read /dev/zero: row 1 runs on past 33554181 bytes, more than a row "
       "of 256 cells of 32767 characters can take\n"},
      {{"evaluate", "--matrix", files.matrix, "--counts", "/dev/zero"},
       "korvid-matrix: cannot read /dev/zero: row 1 runs on past"},
      {{"plot", "--matrix", files.matrix, "--counts", "/dev/zero"},
       "korvid-matrix: cannot read /dev/zero: row 1 runs on past"},
      {{"check", "--matrix", files.matrix, "--counts", wide16},
       "korvid-matrix: " + wide16 + " is UTF-16, not UTF-8: save it as CSV UTF-8\n"},
      {{"evaluate", "--matrix", files.matrix, "--counts", wide32},
       "korvid-matrix: " + wide32 + " is UTF-32, not UTF-8: save it as CSV UTF-8\n"},
      {{"check", "--matrix", files.matrix, "--counts", files.dir.path().string()},
       "korvid-matrix: cannot read " + files.dir.path().string() + ": Is a directory\n"},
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

// A FIFO whose writer sends `start`, then `line` for ever, from when a
// reader opens it until the reader closes it.
class EndlessFifo {
 public:
  // The FIFO is made before the thread starts, so its path can be opened as soon as the
  // constructor returns. The writing needs a thread of its own because opening a FIFO to write
  // waits until somebody opens it to read.
  EndlessFifo(const std::filesystem::path& path, std::string start, std::string line)
      : path_(path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + path.string());
    // Whole lines joined up to at least 4096 bytes: writing the block over and over gives an
    // unbroken run of lines with far fewer calls than one for each line.
    std::string block;
    while (block.size() < 4096) block += line;
    // The texts are copied into the thread, which outlives the constructor's parameters and
    // locals.
    writer_ = std::thread([this, start, block] {
      // The reader's close ends the writing with EPIPE, not the test.
      sigset_t pipe;
      // The SIGPIPE of a failed write goes to the thread that wrote, so it is enough to block it
      // in this one; the rest of the test process keeps its own handling.
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      // Waits here until a reader comes, either the program under test or, if that one never
      // opened the FIFO, the destructor.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) {
        bool writing = ::write(fd, start.data(), start.size()) > 0;
        while (writing && !stop_) writing = ::write(fd, block.data(), block.size()) > 0;
        ::close(fd);
      }
      // Set last and on every way out, also when the open failed, since the destructor goes on
      // draining until it sees this.
      finished_ = true;
    });
  }
  ~EndlessFifo() {
    // A writer still waiting for a reader, or for room in a pipe that its
    // reader left full, is let through to stop.
    stop_ = true;
    // Opening without blocking succeeds at once even when no writer is there, and it releases a
    // writer that still waits in its own open.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char drained[4096];
    // A writer stuck in a full pipe looks at stop_ only after its write has returned, so the pipe
    // is emptied until it reports that it has finished. When there is nothing to read, the short
    // sleep keeps the loop from spinning.
    while (!finished_)
      if (fd < 0 || ::read(fd, drained, sizeof drained) <= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The thread must be joined before the members it uses are destroyed; a std::thread destroyed
    // while still joinable would also end the process.
    writer_.join();
    if (fd >= 0) ::close(fd);
  }
  // The thread holds a pointer to this object, so the object may be neither copied nor moved.
  EndlessFifo(const EndlessFifo&) = delete;
  EndlessFifo& operator=(const EndlessFifo&) = delete;

 private:
  std::filesystem::path path_;
  // The two flags pass between the threads in opposite directions: the destructor sets stop_ for
  // the writer, and the writer sets finished_ for the destructor. They are atomic because each is
  // written by one thread while the other may be reading it.
  std::atomic<bool> stop_ = false;
  std::atomic<bool> finished_ = false;
  std::thread writer_;
};

TEST(CountsFileTest, AFileIsReadNoFurtherThanTheRowPastItsCells) {
  // What follows the row too many is never read: neither its malformed row
  // nor the missing cells it might still hold are faults.
  CountsFixture files(kMatrix, std::string(kCounts) + "Alpha,T1,17,20\r\nAlpha,\"T9\r\n");
  // Taken before the run and compared after it: a file that is left in the middle must still be
  // closed.
  const std::ptrdiff_t descriptors = openDescriptorCount();
  ToolRun check = runTool({"check", "--matrix", files.matrix, "--counts", files.counts});
  EXPECT_EQ(check.status, kToolFindings);
  // Six cells and the header allow seven rows, so row 8 is the one too many. It is still checked
  // itself, and found to repeat row 2, but the unclosed quote in row 9 goes unreported. Cutting at
  // "Counts file" leaves out what check says of the matrix.
  EXPECT_EQ(check.out.substr(check.out.find("Counts file")),
            "Counts file " + files.counts + "\n  " + files.counts +
                ": row 8: more rows than the header and one for each of the 6 cells of " +
                files.matrix + "; the file is read no further\n  " + files.counts +
                ": row 8, column 1: \"Alpha\" in \"T1\" is also in row 2\n  does not describe " +
                files.matrix + "\n\nThe matrix can serve every identification, but " +
                files.counts + " does not describe its values.\n");
  EXPECT_EQ(openDescriptorCount(), descriptors);

  // A FIFO that never ends gets the same answer, for each command.
  struct Case {
    std::string command;
    int status;
  } cases[] = {{"check", kToolFindings}, {"evaluate", kToolCannotRun}, {"plot", kToolCannotRun}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Each command gets a FIFO of its own name, since mkfifo fails when the path is already there.
    const std::string fifo = (files.dir.path() / ("fifo-" + c.command)).string();
    EndlessFifo endless(fifo, "species,test,positive,tested\r\n", "Alpha,T1,17,20\r\n");
    // The run can only come back if the command stops reading by itself, because this file has no
    // end. Its rows 3 to 8 repeat row 2, and row 8 is again the one too many.
    ToolRun run = runTool({c.command, "--matrix", files.matrix, "--counts", fifo});
    EXPECT_EQ(run.status, c.status);
    // Both streams are searched as one, because check reports on standard output and the other two
    // on standard error.
    EXPECT_NE((run.out + run.err)
                  .find(fifo +
                        ": row 8: more rows than the header and one for each of the 6 "
                        "cells of " +
                        files.matrix + "; the file is read no further\n"),
              std::string::npos)
        << run.out << run.err;
  }
}

// A run of the korvid-matrix program itself, with its peak resident memory.
struct ProgramRun {
  // Stays -1 when the program was ended by a signal, a value that no exit status can have.
  int status = -1;
  std::string err;
  long peakKib = 0;
};

// Starts the program as a process of its own, so that the peak measured is that of this one run
// and not of the tests around it. Its standard output is thrown away and its standard error goes
// through a file, which each run empties first. A failure to start it or to wait for it throws.
ProgramRun runProgram(const TempDir& dir, const std::vector<std::string>& arguments) {
  const std::string errFile = (dir.path() / "program.err").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words{KORVID_MATRIX_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers lead into the strings of words, which must not be changed or go away before the
  // program has been started. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Under AddressSanitizer the memory freed is held back to catch its use,
  // which would count in the peak as the program's own.
  std::vector<std::string> environment;
  // Options that the caller's environment already holds are added after a colon, so the program
  // still receives a single ASAN_OPTIONS variable with both parts in it.
  std::string sanitizer = "ASAN_OPTIONS=quarantine_size_mb=0";
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view setting(*variable);
    if (setting.starts_with("ASAN_OPTIONS="))
      sanitizer += ":" + std::string(setting.substr(setting.find('=') + 1));
    else
      environment.emplace_back(setting);
  }
  environment.push_back(sanitizer);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  ProgramRun run;
  pid_t pid;
  // posix_spawn returns its error number. It is kept until the file actions have been destroyed,
  // so that they are released whether or not the start succeeded.
  const int spawned =
      posix_spawn(&pid, KORVID_MATRIX_BINARY, &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) throw std::runtime_error("cannot start " KORVID_MATRIX_BINARY);
  int status = 0;
  struct rusage usage {};
  // wait4 gives the resource use of just this child. Asking for that of all children would give
  // the largest peak of any so far, and a later, smaller run could not be told from it.
  if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("lost the program");
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakKib = usage.ru_maxrss;  // KiB on Linux
  run.err = fileBytes(errFile);
  return run;
}

// The largest matrix (5000 species by 150 tests) with species names of 80
// characters: its counts file of 750000 rows is larger than any matrix
// file may be, and read in a part of its size.
TEST(CountsFileTest, TheCountsOfTheLargestMatrixWithLongNamesAreReadInBoundedMemory) {
  TempDir dir;
  std::vector<std::string> species, tests;
  for (int s = 1; s <= kLargestMatrixSpecies; ++s) {
    std::string name = "Examplea " + std::to_string(s) + " ";
    // Filled up to 80 characters whatever the number's length: "Examplea 1 " has 11 and gets 69
    // more, "Examplea 5000 " has 14 and gets 66. The number keeps the names distinct.
    name += std::string(80 - name.size(), 'x');
    species.push_back(name);
  }
  for (int t = 1; t <= kLargestMatrixTests; ++t) tests.push_back("T" + std::to_string(t));
  std::string matrix = csvRow([&] {
    std::vector<std::string> header{"species"};
    header.insert(header.end(), tests.begin(), tests.end());
    return header;
  }());
  {
    // Written straight to disk row by row, so the test does not hold the large file in memory. The
    // block around it closes the stream, which must be flushed before the size is taken and the
    // program reads the file.
    std::ofstream counts(dir.path() / "counts.csv", std::ios::binary);
    counts << "species,test,positive,tested\r\n";
    for (int s = 1; s <= kLargestMatrixSpecies; ++s) {
      matrix += species[static_cast<std::size_t>(s - 1)];
      for (int t = 1; t <= kLargestMatrixTests; ++t) {
        // Each species its own counts, some of no strain tested.
        const int tested = (s + t) % 9;
        // The remainder by tested + 1 keeps the positives between 0 and tested, also when tested
        // is 0. Species 1 in test 1 has 2 tested and 1 % 3 = 1 positive; in test 8 it has 9 % 9 =
        // 0 tested, hence 0 positive and a ? in the matrix.
        const int positive = (s * t) % (tested + 1);
        // The value comes from the function the tests share with the matrix code, so that the two
        // files agree in every cell and check has to read the counts to their end.
        const std::optional<int16_t> percent = builtPercent(positive, tested);
        matrix += "," + (percent ? std::to_string(*percent) : std::string("?"));
        counts << species[static_cast<std::size_t>(s - 1)] << ",T" << t << "," << positive << ","
               << tested << "\r\n";
      }
      matrix += "\r\n";
    }
  }
  dir.write("matrix.csv", matrix);
  const std::string counts = (dir.path() / "counts.csv").string();
  const std::uintmax_t size = std::filesystem::file_size(counts);
  // Makes sure of the premise: the names alone take 80 * 750000 = 60000000 bytes. A smaller file
  // would not show that counts may be larger than a matrix file is allowed to be.
  ASSERT_GT(size, kLargestMatrixFileBytes);

  // What the counts add to the peak of check of the matrix alone, which
  // reads it as a whole, is a part of the file's size.
  const std::string matrixFile = (dir.path() / "matrix.csv").string();
  // The peak without counts is the base that is taken off the other two, as the matrix is read in
  // all three runs.
  ProgramRun alone = runProgram(dir, {"check", "--matrix", matrixFile});
  ASSERT_EQ(alone.status, kToolSuccess) << alone.err;
  ProgramRun check = runProgram(dir, {"check", "--matrix", matrixFile, "--counts", counts});
  EXPECT_EQ(check.status, kToolSuccess) << check.err;
  EXPECT_EQ(check.err, "");
  // The peaks vary a little from run to run, so the difference can fall below 0; converted to an
  // unsigned type it would become huge, and max holds it at 0. It is turned from KiB into bytes to
  // be compared with a quarter of the file's size.
  EXPECT_LT(static_cast<std::uintmax_t>(std::max(check.peakKib - alone.peakKib, 0L)) * 1024,
            size / 4)
      << "peak " << check.peakKib << " KiB reading " << size << " bytes of counts, "
      << alone.peakKib << " KiB without";

  // A device without end is answered as soon as its first row runs past
  // what any row can hold, in as little memory.
  ProgramRun zero = runProgram(dir, {"check", "--matrix", matrixFile, "--counts", "/dev/zero"});
  EXPECT_EQ(zero.status, kToolCannotRun);
  EXPECT_NE(zero.err.find("cannot read /dev/zero: row 1 runs on past"), std::string::npos)
      << zero.err;
  // The device has no size of its own, so the bound is the one used for the counts file.
  EXPECT_LT(static_cast<std::uintmax_t>(std::max(zero.peakKib - alone.peakKib, 0L)) * 1024,
            size / 4)
      << "peak " << zero.peakKib << " KiB reading /dev/zero, " << alone.peakKib << " KiB without";
}

}  // namespace
}  // namespace korvid
