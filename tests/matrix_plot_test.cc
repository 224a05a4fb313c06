// The SVG picture of a matrix: its colours, its order of species, its text.
// (tests/e2e/matrix_plot_test.sh renders it and looks at the pixels.)
#include "matrix/matrix_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <regex>

#include "identify_fixture.h"
#include "matrix_fixture.h"

namespace korvid {
namespace {

// The grey a colour prints as (ITU-R BT.601 weights).
double grey(const std::string& colour) {
  long rgb = std::strtol(colour.c_str() + 1, nullptr, 16);
  return 0.299 * (rgb >> 16) + 0.587 * ((rgb >> 8) & 0xff) + 0.114 * (rgb & 0xff);
}

TEST(PercentColourTest, ASequentialScaleThatDarkensInGreyToo) {
  struct Case {
    int percent;
    std::string colour;
  } cases[] = {{0, "#d4e4f4"},   {25, "#78b5d9"}, {75, "#2171b5"},
               {100, "#08306b"}, {-5, "#d4e4f4"}, {101, "#08306b"}};
  for (const Case& c : cases) EXPECT_EQ(percentColour(c.percent), c.colour) << c.percent;
  for (int percent = 0; percent < 100; ++percent)
    EXPECT_GT(grey(percentColour(percent)), grey(percentColour(percent + 1))) << percent;
  // The values most matrices hold stand apart: 1 from the white ground, and
  // 1 from 10, by more than a faint tint (they were 2 and 13 grey levels).
  EXPECT_GT(grey("#ffffff") - grey(percentColour(1)), 25.0);
  EXPECT_GT(grey(percentColour(1)) - grey(percentColour(10)), 25.0);
  // In colour the unknown stands apart from its neighbours on the scale.
  EXPECT_NE(std::string(kUnknownColour), percentColour(50));
}

TEST(SeriateSpeciesTest, SimilarSpeciesStandTogether) {
  struct Case {
    PercentRows percent;
    std::vector<int> order;
  } cases[] = {
      // Joined 1 with 3 and 2 with 4 (0.05 each), then [1 3] with [4 2]:
      // 3 meets 4 at 0.90, closer than any other way round.
      {{{0, 0}, {100, 100}, {5, 5}, {95, 95}}, {1, 3, 4, 2}},
      {{{40}}, {1}},
      // Equal species: the first pair of the closest joins first.
      {{{10}, {10}, {10}}, {1, 2, 3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(seriateSpecies(makeDatabase(c.percent)->percentView()), c.order);

  // A larger matrix: each species exactly once.
  PercentRows many;
  for (int s = 0; s < 40; ++s) many.push_back({(s * 37) % 101, (s * 53) % 101, (s * 11) % 101});
  std::vector<int> order = seriateSpecies(makeDatabase(many)->percentView());
  std::sort(order.begin(), order.end());
  std::vector<int> all(40);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(order, all);
}

// The y attribute of a cell's rectangle.
int cellRow(const std::string& svg, const std::string& id) {
  std::smatch match;
  std::regex pattern("<rect id=\"" + id + "\" x=\"\\d+\" y=\"(\\d+)\"");
  if (!std::regex_search(svg, match, pattern)) return -1;
  return std::stoi(match[1]);
}

TEST(MatrixPlotSvgTest, CellsInTheOrderOfSimilarityNamesEscaped) {
  auto database = makeDatabase({{0, 50}, {100, 25}, {5, 50}});
  GroupMatrix matrix{{"A & <B>", "\"Q\" 'R'", "C"}, {"Gel\x81", "H2S>"}, {}};
  std::string svg = matrixPlotSvg(database->percentView(), matrix, "Group <T>");
  EXPECT_EQ(
      svg.rfind(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ",
          0),
      0u);
  EXPECT_NE(svg.find(">Group &lt;T&gt;: 3 species by 2 tests, similar species together</text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">1 A &amp; &lt;B&gt;</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">2 &quot;Q&quot; &apos;R&apos;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Gel\xC3\xBC</text>"),
            std::string::npos);  // code page 437's u umlaut in UTF-8
  EXPECT_NE(svg.find(">H2S&gt;</text>"), std::string::npos);
  EXPECT_EQ(svg.find("A & <B>"), std::string::npos);

  // Species 1 and 3 together, 2 last; one row of 16 pixels each.
  int first = cellRow(svg, "cell-1-1");
  EXPECT_GT(first, 0) << svg;
  EXPECT_EQ(cellRow(svg, "cell-3-1"), first + kPlotCell);
  EXPECT_EQ(cellRow(svg, "cell-2-1"), first + 2 * kPlotCell);
  EXPECT_NE(
      svg.find("fill=\"#08306b\"><title>2 &quot;Q&quot; &apos;R&apos;, Gel\xC3\xBC: 100</title>"),
      std::string::npos);
  // Each 50 is marked: the two cells and the legend's square.
  std::size_t marks = 0;
  for (std::size_t at = svg.find(">?</text>"); at != std::string::npos;
       at = svg.find(">?</text>", at + 1))
    ++marks;
  EXPECT_EQ(marks, 3u);
}

// A matrix file tells a value not known ("?") from a 50 that strains
// measured: only the first is marked, the second is drawn on the scale.
// Every square of the legend has a border, the 50 among them.
TEST(MatrixPlotSvgTest, NotKnownApartFromVariableAndTheLegendBordered) {
  auto database = makeDatabase({{50, 50}, {1, 99}});
  GroupMatrix matrix{{"Alpha", "Beta"}, {"T1", "T2"}, {}};
  const std::vector<std::vector<bool>> notKnown{{true, false}, {false, false}};
  std::string svg = matrixPlotSvg(database->percentView(), matrix, "M", &notKnown);
  EXPECT_NE(svg.find("fill=\"" + std::string(kUnknownColour) + "\"><title>1 Alpha, T1: not known"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("fill=\"" + percentColour(50) + "\"><title>1 Alpha, T2: 50</title>"),
            std::string::npos)
      << svg;
  std::size_t marks = 0;
  for (std::size_t at = svg.find(">?</text>"); at != std::string::npos;
       at = svg.find(">?</text>", at + 1))
    ++marks;
  EXPECT_EQ(marks, 2u);  // the cell not known and the legend's square
  const std::size_t legend = svg.find("Percentage of strains positive");
  ASSERT_NE(legend, std::string::npos);
  std::size_t squares = 0;
  for (std::size_t at = svg.find("<rect x=", legend); at != std::string::npos;
       at = svg.find("<rect x=", at + 1)) {
    ++squares;
    const std::string square = svg.substr(at, svg.find('>', at) - at);
    EXPECT_NE(square.find("stroke=\""), std::string::npos) << square;
  }
  EXPECT_EQ(squares, 12u);  // 0, 10, ..., 100 and the not known
}

// Names as long as a text can be are cut in the picture, which stays the
// size of one with names of kLongestPlotLabel characters; the whole name is
// the label's tooltip and stays in the cells' tooltips.
TEST(MatrixPlotSvgTest, LongNamesAreCutInThePictureAndWholeInTheirTooltips) {
  auto svgSize = [](const std::string& svg) {
    std::smatch size;
    EXPECT_TRUE(
        std::regex_search(svg, size, std::regex("<svg [^>]*width=\"(\\d+)\" height=\"(\\d+)\"")));
    return std::pair(std::stoi(size[1]), std::stoi(size[2]));
  };
  auto database = makeDatabase({{0, 50}, {100, 25}});
  const std::string fits = "2 " + std::string(kLongestPlotLabel - 2, 'n');  // label of species 2
  GroupMatrix fitting{{"A", fits.substr(2)}, {"Gel", std::string(kLongestPlotLabel, 't')}, {}};
  std::string fittingSvg = matrixPlotSvg(database->percentView(), fitting, "Group T");
  EXPECT_NE(fittingSvg.find(">" + fits + "</text>"), std::string::npos);
  EXPECT_NE(fittingSvg.find(">" + std::string(kLongestPlotLabel, 't') + "</text>"),
            std::string::npos);

  const std::string longName(32767, 'n'), longTest(32767, 't');
  GroupMatrix longest{{"A", longName}, {"Gel", longTest}, {}};
  std::string svg = matrixPlotSvg(database->percentView(), longest, "Group T");
  EXPECT_EQ(svgSize(svg), svgSize(fittingSvg));
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_NE(svg.find(">2 " + std::string(kLongestPlotLabel - 3, 'n') + ellipsis + "<title>2 " +
                     longName + "</title></text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">" + std::string(kLongestPlotLabel - 1, 't') + ellipsis + "<title>" +
                     longTest + "</title></text>"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>2 " + longName + ", " + longTest + ": 25</title>"), std::string::npos);
}

// The title names a matrix file as given: the picture is UTF-8, so its
// letters beyond ASCII stay as they are, and its control characters are
// written by their codes.
TEST(PlotCommandTest, TheTitleNamesTheMatrixFileAsGiven) {
  TempDir dir;
  const std::string d = dir.path().string() + "/";
  const std::string matrix = "species,T1,T2,T3\r\nAlpha,90,50,20\r\nBeta,10,50,10\r\n";
  const std::string words = ": 2 species by 3 tests, similar species together";
  std::string umlauts;
  for (int i = 0; i < 70; ++i) umlauts += "\xC3\xA4";
  // Cut after 59 characters, the directory's among them.
  std::string kept = d;
  for (std::size_t i = d.size(); i < kLongestPlotLabel - 1; ++i) kept += "\xC3\xA4";
  struct Case {
    std::string file;
    std::string title;  // the element's text
  } cases[] = {
      {"M\xC3\xA4trix.csv", d + "M\xC3\xA4trix.csv" + words},
      {"m\x1b[2J\n.csv", d + "m&lt;U+001B&gt;[2J&lt;U+000A&gt;.csv" + words},
      {umlauts + ".csv",
       kept + "\xE2\x80\xA6" + words + "<title>" + d + umlauts + ".csv" + words + "</title>"},
  };
  for (const Case& c : cases) {
    dir.write(c.file, matrix);
    ToolRun run = runTool({"plot", "--matrix", (dir.path() / c.file).string()});
    EXPECT_EQ(run.status, kToolSuccess) << run.err;
    EXPECT_NE(run.out.find("font-weight=\"bold\">" + c.title + "</text>"), std::string::npos)
        << run.out;
  }
}

TEST(PlotCommandTest, WritesTheSvgToStandardOutputOrAFile) {
  TempDir dir;
  copyBundledData(dir);
  ToolRun run = runTool({"plot", "MYC", dir.path().string()});
  EXPECT_EQ(run.status, kToolSuccess) << run.err;
  EXPECT_NE(run.out.find("<svg "), std::string::npos);
  EXPECT_EQ(run.out.substr(run.out.size() - 7), "</svg>\n");
  EXPECT_NE(run.out.find("Group 2 Mycobacterium: 18 species by 17 tests"), std::string::npos);

  std::filesystem::path file = dir.path() / "myc.svg";
  ToolRun written = runTool({"plot", "2", "-o", file.string(), dir.path().string()});
  EXPECT_EQ(written.status, kToolSuccess) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(fileBytes(file), run.out);

  ToolRun unwritable =
      runTool({"plot", "2", dir.path().string(), "-o", (dir.path() / "no" / "x.svg").string()});
  EXPECT_EQ(unwritable.status, kToolCannotRun);
  EXPECT_NE(unwritable.err.find("cannot write " + (dir.path() / "no" / "x.svg").string() + ": "),
            std::string::npos)
      << unwritable.err;

  // No file of the data directory is written over or made, by any name.
  std::filesystem::create_symlink(dir.path() / "CRPIDAT.DAT", dir.path() / "link.svg");
  std::filesystem::create_symlink(dir.path() / ".korvid-import", dir.path() / "record.svg");
  const std::string matrix = fileBytes(dir.path() / "CRPIDAT.DAT");
  for (std::string owned : {"CRPORG.DAT", "crpidat.dat", "link.svg", "CRPEVID.TSV",
                            ".korvid-import", "record.svg", ".CRPORG.DAT.new-1-1"}) {
    std::filesystem::path target = dir.path() / owned;
    ToolRun refused = runTool({"plot", "4", dir.path().string(), "-o", target.string()});
    EXPECT_EQ(refused.status, kToolCannotRun) << owned;
    EXPECT_EQ(refused.err, "korvid-matrix: cannot write " + target.string() +
                               ": it is a file of the data base in " + dir.path().string() +
                               "; nothing written\n");
  }
  EXPECT_EQ(fileBytes(dir.path() / "CRPIDAT.DAT"), matrix);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".korvid-import"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "CRPEVID.TSV"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".CRPORG.DAT.new-1-1"));

  std::filesystem::remove(dir.path() / "MYCIDAT.DAT");
  ToolRun missing = runTool({"plot", "2", dir.path().string()});
  EXPECT_EQ(missing.status, kToolCannotRun);
  EXPECT_NE(missing.err.find("MYCIDAT.DAT: File not found"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace korvid
