// A laboratory's strain records: the matrix built from them and its
// validation strain by strain.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

#include "matrix/matrix_file.h"
#include "matrix/matrix_plot.h"
#include "matrix/strain_records.h"
#include "matrix_fixture.h"

namespace korvid {
namespace {

// Strain records made from a matrix of known counts: for each species and
// test, `positive` of `tested` strains positive, the others negative or not
// done, the strains' order shuffled by the seed and results written one
// column per test or in one column, in turn.
struct Cell {
  int positive;
  int tested;
};
std::string strainsCsv(const std::vector<std::string>& species,
                       const std::vector<std::vector<Cell>>& cells, int strainsPerSpecies,
                       unsigned seed) {
  std::mt19937 random(seed);
  const std::size_t tests = cells.front().size();
  std::vector<std::pair<std::string, std::string>> rows;  // species, results
  for (std::size_t s = 0; s < species.size(); ++s) {
    std::vector<std::string> results(static_cast<std::size_t>(strainsPerSpecies));
    for (std::size_t t = 0; t < tests; ++t) {
      const Cell cell = cells[s][t];
      std::string column =
          std::string(static_cast<std::size_t>(cell.positive), '+') +
          std::string(static_cast<std::size_t>(cell.tested - cell.positive), '-') +
          std::string(static_cast<std::size_t>(strainsPerSpecies - cell.tested), '0');
      std::shuffle(column.begin(), column.end(), random);
      for (std::size_t k = 0; k < results.size(); ++k) results[k] += column[k];
    }
    for (const std::string& codes : results) rows.emplace_back(species[s], codes);
  }
  // The strains interleaved at random after the first, which keeps the
  // first species first.
  std::shuffle(rows.begin() + 1, rows.end(), random);
  std::string csv = "strain,species";
  for (std::size_t t = 1; t <= tests; ++t) csv += ",T" + std::to_string(t);
  csv += "\r\n";
  int number = 0;
  for (const auto& [name, codes] : rows) {
    csv += "S" + std::to_string(++number) + "," + name;
    if (number % 2 == 0) {
      csv += "," + codes;
    } else {
      for (char code : codes) csv += std::string(",") + code;
    }
    csv += "\r\n";
  }
  return csv;
}

TEST(BuildTest, EachPercentageIsThatOfTheSpeciesStrainsTested) {
  struct Case {
    Cell cell;
    std::string written;
  } cases[] = {
      {{17, 20}, "85"}, {{0, 20}, "1"},  {{20, 20}, "99"}, {{1, 3}, "33"}, {{2, 3}, "67"},
      {{1, 2}, "50"},   {{1, 200}, "1"}, {{0, 0}, "?"},    {{1, 8}, "13"},  // 12.5 rounded half up
  };
  std::vector<std::vector<Cell>> cells(2);
  std::string expected = "species";
  for (std::size_t t = 0; t < std::size(cases); ++t) expected += ",T" + std::to_string(t + 1);
  expected += "\r\nAlpha";
  for (const Case& c : cases) {
    cells[0].push_back(c.cell);
    expected += "," + c.written;
  }
  expected += "\r\nBeta";
  for (const Case& c : cases) {  // the other way round
    cells[1].push_back({c.cell.tested - c.cell.positive, c.cell.tested});
    expected += std::string(",") + (c.cell.tested == 0 ? "?" : "");
    if (c.cell.tested > 0)
      expected += std::to_string(std::clamp(
          (200 * (c.cell.tested - c.cell.positive) + c.cell.tested) / (2 * c.cell.tested), 1, 99));
  }
  expected += "\r\n";
  TempDir dir;
  for (unsigned seed : {1u, 2u, 3u}) {
    dir.write("strains.csv", strainsCsv({"Alpha", "Beta"}, cells, 200, seed));
    ToolRun run = runTool({"build", (dir.path() / "strains.csv").string(), "--counts",
                           (dir.path() / "counts.csv").string()});
    ASSERT_EQ(run.status, kToolSuccess) << run.err;
    EXPECT_EQ(run.out, expected) << "seed " << seed;
    const std::string counts = fileBytes(dir.path() / "counts.csv");
    EXPECT_EQ(
        counts.rfind("species,test,positive,tested\r\nAlpha,T1,17,20\r\nAlpha,T2,0,20\r\n", 0), 0u)
        << counts;
    EXPECT_NE(counts.find("\r\nBeta,T8,0,0\r\n"), std::string::npos) << counts;
  }
}

TEST(BuildTest, EveryBadInputIsNamedByRowAndColumnAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::string csv;
    std::string message;
  } cases[] = {
      {"a header of another kind", "species,T1\r\nA,+\r\n",
       "row 1: the header row must begin with \"strain\" and \"species\""},
      {"no test", "strain,species\r\nA,X\r\n", "row 1: the header row must begin"},
      {"a results column of the wrong length", "strain,species,T1,T2\r\nA,X,+++\r\n",
       "row 2: column 3 holds 3 characters; the header has 2 tests"},
      {"a result that is none", "strain,species,T1,T2\r\nA,X,+,y\r\n",
       "row 2: column 4: \"y\" is not +, - or 0"},
      {"a row of too many columns", "strain,species,T1,T2\r\nA,X,+,-,+\r\n",
       "row 2: 5 columns; a row holds a strain, its species and 2 results"},
      {"a strain twice", "strain,species,T1\r\nA,X,+\r\nA,X,-\r\n",
       "row 3, column 1: the strain \"A\" is also in row 2"},
      {"a species differing only in case", "strain,species,T1\r\nA,S. albus,+\r\nB,s. albus,-\r\n",
       "row 3, column 2: the species \"s. albus\" differs only in case from the one in row 2"},
      {"a species differing only in a blank at its end",
       "strain,species,T1\r\nA,S. albus,+\r\nB,S. albus ,-\r\n",
       "row 3, column 2: the species \"S. albus \" differs only in the blanks at its ends from the "
       "one in row 2"},
      {"a species differing in case and blanks",
       "strain,species,T1\r\nA,  S. albus,+\r\nB,s. albus,-\r\n",
       "row 3, column 2: the species \"s. albus\" differs only in case and in the blanks at its "
       "ends "
       "from the one in row 2"},
      {"a strain differing only in a blank at its start",
       "strain,species,T1\r\nA1,X,+\r\n A1,X,-\r\n",
       "row 3, column 1: the strain \" A1\" differs only in the blanks at its ends from the one in "
       "row 2"},
      {"a test differing only in blanks", "strain,species,Urease, Urease \r\nA,X,+,+\r\n",
       "row 1, column 4: the test \" Urease \" differs only in the blanks at its ends from the one "
       "in column 3"},
      {"a test twice", "strain,species,T1,T1\r\nA,X,+,+\r\n",
       "row 1, column 4: the test \"T1\" is also in column 3"},
      {"tests differing only in case", "strain,species,Urease,urease\r\nA,X,+,+\r\n",
       "row 1, column 4: the test \"urease\" differs only in case from the one in column 3"},
      {"a species name with a double quote", "strain,species,T1\r\nA,\"X\"\"\",+\r\n",
       "row 2, column 2:"},
      {"an empty designation", "strain,species,T1\r\n,X,+\r\n",
       "row 2, column 1: the strain has no designation"},
      {"no strain", "strain,species,T1\r\n\r\n", "row 2: the file holds no strain"},
      {"an empty file", "",
       "row 1: the file is empty: it needs a header row and one or more strain rows"},
      {"a byte order mark alone", "\xEF\xBB\xBF",
       "row 1: the file is empty: it needs a header row and one or more strain rows"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("strains.csv", c.csv);
    const std::string file = (dir.path() / "strains.csv").string();
    ToolRun run = runTool({"build", file, "--counts", (dir.path() / "counts.csv").string()});
    EXPECT_EQ(run.status, kToolFindings);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(file + ": " + c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("korvid-matrix: " + file + " refused; nothing written"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "counts.csv"));
    ToolRun validate = runTool({"validate", file});
    EXPECT_EQ(validate.status, kToolFindings);
    EXPECT_EQ(validate.out, "");
  }
  // A file that cannot be read, or never ends, is no refusal: status 2. A
  // file larger than any strain file is called so.
  const std::string none = (dir.path() / "none.csv").string();
  struct Unreadable {
    std::string file;
    std::string message;
  } unreadables[] = {
      {none, "cannot read " + none + ": No such file or directory\n"},
      {"/dev/zero", "cannot read /dev/zero: it holds more than " +
                        std::to_string(kStrainCsvFile.mostBytes) +
                        " bytes, more than any strain file\n"},
  };
  for (const Unreadable& unreadable : unreadables) {
    for (std::string command : {"build", "validate"}) {
      ToolRun run = runTool({command, unreadable.file});
      EXPECT_EQ(run.status, kToolCannotRun) << command << " " << unreadable.file;
      EXPECT_EQ(run.err, "korvid-matrix: " + unreadable.message) << command;
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST(BuildTest, ARowBuiltWithoutOneStrainIsTheRowOfTheOthers) {
  // Alpha: A1 + - +, A2 + - -, A3 + 0 +. Without A1, Gelatin 2 of 2 (99),
  // Nitrate 0 of 1 (1), Urease 1 of 2 (50); without A3, Nitrate 0 of 2.
  ReadStrainRecords read = parseStrainRecords(
      "strain,species,Gelatin,Nitrate,Urease\r\nA1,Alpha,+,-,+\r\nA2,Alpha,+--\r\n"
      "B1,Beta,-,+,-\r\nA3,Alpha,+,0,+\r\n");
  ASSERT_TRUE(read.errors.empty()) << read.errors.front().message;
  const StrainRecords& records = read.records;
  ASSERT_EQ(records.speciesNames, (std::vector<std::string>{"Alpha", "Beta"}));
  const StrainCounts counts(records);
  EXPECT_EQ(counts.strainsOf(1), 3);
  std::vector<int16_t> row;
  rowWithout(counts, records.strains[0], row);
  EXPECT_EQ(row, (std::vector<int16_t>{99, 1, 50}));
  rowWithout(counts, records.strains[3], row);
  EXPECT_EQ(row, (std::vector<int16_t>{99, 1, 50}));
  rowWithout(counts, records.strains[2], row);  // Beta's only strain: nothing left
  EXPECT_EQ(row, (std::vector<int16_t>{50, 50, 50}));
  const BuiltMatrix built = buildMatrix(counts);
  EXPECT_EQ(built.percent.at(1, 1), 99);
  EXPECT_EQ(built.percent.at(1, 2), 1);
  EXPECT_EQ(built.percent.at(1, 3), 67);
}

// Leave-one-out identifies each strain as the matrix built from the file
// without that strain would: the same first species and verdict as
// identify against build's matrix of the other strains.
TEST(ValidateTest, LeaveOneOutIsTheIdentificationAgainstTheMatrixOfTheOtherStrains) {
  const std::vector<std::string> lines = {
      "A1,Alpha,+,-,+,-", "A2,Alpha,+,-,-,-", "A3,Alpha,+,0,+,+", "A4,Alpha,-,-,+,-",
      "B1,Beta,-,+,-,+",  "B2,Beta,-,+,+,+",  "B3,Beta,+,+,-,0",  "C1,Gamma,+,+,+,-",
      "C2,Gamma,+,+,+,+", "D1,Delta,-,-,-,-"};
  const std::string header = "strain,species,T1,T2,T3,T4\r\n";
  std::string all = header;
  for (const std::string& line : lines) all += line + "\r\n";
  TempDir dir;
  dir.write("strains.csv", all);
  ToolRun validate =
      runTool({"validate", (dir.path() / "strains.csv").string(), "--csv", "--accept", "0.9"});
  ASSERT_NE(validate.status, kToolCannotRun) << validate.err;
  // Each strain against the matrix of the others, tallied as validate does.
  std::map<std::string, std::array<int, 4>>
      expected;  // species: first, acceptable, atypical, not identified
  std::map<std::string, int> strains;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string species = lines[k].substr(3, lines[k].find(',', 3) - 3);
    if (species == "Delta") continue;  // a single strain
    std::string others = header;
    for (std::size_t j = 0; j < lines.size(); ++j)
      if (j != k) others += lines[j] + "\r\n";
    dir.write("others.csv", others);
    ToolRun built = runTool({"build", (dir.path() / "others.csv").string()});
    ASSERT_EQ(built.status, kToolSuccess) << built.err;
    // Delta's row is in the other matrices too, as in the whole one.
    dir.write("matrix.csv", built.out);
    const std::string codes = lines[k].substr(lines[k].find(',', 3) + 1);
    ToolRun identified =
        runTool({"identify", "--matrix", (dir.path() / "matrix.csv").string(), "--accept", "0.9"},
                "x," + codes + "\n");
    ASSERT_EQ(identified.status, kToolSuccess) << identified.err;
    // The candidates' rows, split at their commas (no cell here holds one).
    std::vector<std::vector<std::string>> rows;
    std::stringstream text(identified.out);
    for (std::string line; std::getline(text, line);) {
      std::stringstream row(line.substr(0, line.find('\r')));
      rows.emplace_back();
      for (std::string cell; std::getline(row, cell, ',');) rows.back().push_back(cell);
    }
    ASSERT_GE(rows.size(), 2u) << identified.out;
    const std::vector<std::string>& cells = rows[1];
    ASSERT_GE(cells.size(), 10u) << identified.out;
    // A runner-up of the same score is a tie, which separates nothing.
    const bool tied = rows.size() > 2 && rows[2].size() > 4 && rows[2][4] == cells[4];
    const bool own = cells[3] == species && !tied;
    const std::string verdict = cells[9];
    ++strains[species];
    auto& tally = expected[species];
    tally[0] += own;
    tally[1] += own && verdict == "acceptable";
    tally[2] += own && verdict == "atypical";
    tally[3] += verdict == "not identified";
  }
  for (const auto& [species, tally] : expected) {
    const std::string line = "leave-one-out," + species + "," + std::to_string(strains[species]) +
                             "," + std::to_string(tally[0]) + "," + std::to_string(tally[1]) + "," +
                             std::to_string(tally[2]) + "," + std::to_string(tally[3]) + ",";
    EXPECT_NE(validate.out.find("\r\n" + line), std::string::npos) << line << "\n" << validate.out;
  }
  EXPECT_NE(
      validate.out.find("\r\nleave-one-out,Delta,1,,,,,not testable this way: a single strain\r\n"),
      std::string::npos)
      << validate.out;
}

TEST(ValidateTest, AMatrixBuiltElsewhereMustHoldTheStrainsSpeciesAndTests) {
  TempDir dir;
  dir.write("strains.csv", "strain,species,T1,T2\r\nA1,Alpha,+,-\r\nB1,Beta,-,+\r\n");
  struct Case {
    const char* what;
    std::string matrix;
    int status;
    std::string message;
  } cases[] = {
      {"the same species and tests", "species,T1,T2\r\nBeta,1,99\r\nAlpha,99,1\r\n", kToolSuccess,
       ""},
      {"tests in another order", "species,T2,T1\r\nAlpha,1,99\r\nBeta,99,1\r\n", kToolCannotRun,
       "the tests of the header are not"},
      {"a test named otherwise", "species,T1,T3\r\nAlpha,99,1\r\nBeta,1,99\r\n", kToolCannotRun,
       "the tests of the header are not"},
      {"a species missing", "species,T1,T2\r\nAlpha,99,1\r\nGamma,1,99\r\n", kToolCannotRun,
       "the species \"Beta\" is not in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("matrix.csv", c.matrix);
    ToolRun run = runTool({"validate", (dir.path() / "strains.csv").string(), "--matrix",
                           (dir.path() / "matrix.csv").string(), "--accept", "0.9"});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.message.empty()) {
      EXPECT_NE(run.out.find("Each strain against"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("  all            2 100.0%"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST(ValidateTest, AStrainIdentifiedAcceptablyAsAnotherSpeciesEndsWithStatus1) {
  TempDir dir;
  // B3 has Alpha's results: against the matrix it is ranked first as Alpha.
  dir.write("strains.csv",
            "strain,species,T1,T2,T3\r\nA1,Alpha,+++\r\nA2,Alpha,+++\r\nA3,Alpha,+++\r\n"
            "B1,Beta,---\r\nB2,Beta,---\r\nB3,Beta,+++\r\n");
  const std::string svg = (dir.path() / "confusion.svg").string();
  ToolRun run =
      runTool({"validate", (dir.path() / "strains.csv").string(), "--svg", svg, "--accept", "0.9"});
  EXPECT_EQ(run.status, kToolFindings) << run.out << run.err;
  EXPECT_NE(run.out.find("  Beta as Alpha: 1\n"), std::string::npos) << run.out;
  const std::string picture = fileBytes(svg);
  EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
  EXPECT_NE(picture.find(">Beta</text>"), std::string::npos);
}

// The counts of the confusion picture are the strains the way identified,
// each once: a species of a single strain, which leave-one-out cannot test,
// has no count (not one under "none", the strains ranked first as no
// species) and says so beside its row.
TEST(ValidateTest, TheConfusionPictureCountsEachStrainIdentifiedOnce) {
  TempDir dir;
  const std::string examples = KORVID_SOURCE_DIR "/docs/examples/strains.csv";
  dir.write("alike.csv",
            "strain,species,T1,T2\r\nA1,Alpha,++\r\nA2,Alpha,++\r\nB1,Beta,--\r\n"
            "B2,Beta,--\r\nC1,Gamma,+-\r\n");
  dir.write("matrix.csv", "species,T1,T2\r\nAlpha,90,90\r\nBeta,10,10\r\nGamma,90,10\r\n");
  const std::string alike = (dir.path() / "alike.csv").string();
  struct Case {
    std::vector<std::string> arguments;
    int counted;      // the strains identified by the picture's way
    bool untestable;  // a species the way cannot test
  } cases[] = {
      {{"validate", examples}, 34, true},  // 35 strains, Examplea solitaria's alone
      {{"validate", alike}, 4, true},
      {{"validate", alike, "--matrix", (dir.path() / "matrix.csv").string()}, 5, false},
  };
  for (const Case& c : cases) {
    const std::string svg = (dir.path() / "confusion.svg").string();
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--svg", svg});
    ToolRun run = runTool(arguments);
    ASSERT_NE(run.status, kToolCannotRun) << run.err;
    const std::string picture = fileBytes(svg);
    const std::regex count("text-anchor=\"middle\" fill=\"#[0-9a-f]{6}\">([0-9]+)</text>");
    int counted = 0;
    for (auto match = std::sregex_iterator(picture.begin(), picture.end(), count);
         match != std::sregex_iterator(); ++match)
      counted += std::stoi((*match)[1]);
    EXPECT_EQ(counted, c.counted) << c.arguments.back();
    EXPECT_EQ(picture.find(">not testable this way: a single strain</text>") != std::string::npos,
              c.untestable)
        << c.arguments.back();
  }
}

// A species' name too long for the confusion picture is cut there, and
// whole in its tooltip: two names that differ only past the cut are told
// apart.
TEST(ValidateTest, ANameCutInTheConfusionPictureIsWholeInItsTooltip) {
  TempDir dir;
  const std::string stem(50, 's');
  dir.write("strains.csv", "strain,species,T1,T2\r\nA1," + stem + " alpha,++\r\nA2," + stem +
                               " alpha,++\r\nB1," + stem + " beta,--\r\nB2," + stem +
                               " beta,--\r\nC1,Short,+-\r\nC2,Short,+-\r\n");
  const std::string svg = (dir.path() / "confusion.svg").string();
  ToolRun run = runTool({"validate", (dir.path() / "strains.csv").string(), "--svg", svg});
  ASSERT_NE(run.status, kToolCannotRun) << run.err;
  const std::string picture = fileBytes(svg);
  const std::string cut = stem.substr(0, 39) + "\xE2\x80\xA6";
  for (const std::string& whole : {stem + " alpha", stem + " beta"}) {
    // Once down, once across.
    const std::string label = ">" + cut + "<title>" + whole + "</title></text>";
    const std::size_t first = picture.find(label);
    EXPECT_NE(first, std::string::npos) << whole << "\n" << picture;
    EXPECT_NE(picture.find(label, first + 1), std::string::npos) << whole;
  }
  EXPECT_NE(picture.find(">Short</text>"), std::string::npos);
}

// The counts and the picture are written beside the files they come from,
// never over them: an output named as the strain file or the matrix file
// (by any name, a link among them) is refused, the file kept as it was.
TEST(ValidateTest, AnOutputThatIsTheStrainFileOrTheMatrixIsRefusedAndTheFileKept) {
  TempDir dir;
  const std::string strains =
      "strain,species,T1,T2\r\nA1,Alpha,+-\r\nA2,Alpha,++\r\nB1,Beta,--\r\n";
  const std::string matrix = "species,T1,T2\r\nAlpha,99,50\r\nBeta,1,1\r\n";
  dir.write("strains.csv", strains);
  dir.write("matrix.csv", matrix);
  std::filesystem::create_symlink(dir.path() / "strains.csv", dir.path() / "link.csv");
  const std::string s = (dir.path() / "strains.csv").string();
  const std::string m = (dir.path() / "matrix.csv").string();
  const std::string link = (dir.path() / "link.csv").string();
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"build", s, "--counts", s}, "cannot write " + s + ": it is the strain file " + s},
      {{"build", s, "--counts", link}, "cannot write " + link + ": it is the strain file " + s},
      {{"validate", s, "--svg", s}, "cannot write " + s + ": it is the strain file " + s},
      {{"validate", link, "--svg", s}, "cannot write " + s + ": it is the strain file " + link},
      {{"validate", s, "--matrix", m, "--svg", m},
       "cannot write " + m + ": it is the matrix file " + m},
  };
  for (const Case& c : cases) {
    ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.status, kToolCannotRun) << c.message;
    EXPECT_EQ(run.err, "korvid-matrix: " + c.message + "; nothing written\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(fileBytes(dir.path() / "strains.csv"), strains);
    EXPECT_EQ(fileBytes(dir.path() / "matrix.csv"), matrix);
  }
}

// The title above the confusion picture names the files as given: the
// picture is UTF-8, so letters beyond ASCII stay as they are; control
// characters are written by their codes, a path longer than a label is cut
// as a label is (the whole title its tooltip), and the picture is as wide
// as its title.
TEST(ValidateTest, TheConfusionPicturesTitleNamesTheFilesAsGivenAndFitsInThePicture) {
  TempDir dir;
  const std::string d = dir.path().string();
  const std::string strains =
      "strain,species,T1,T2,T3\r\nA1,Alpha,++-\r\nA2,Alpha,+++\r\nB1,Beta,---\r\n"
      "B2,Beta,-+-\r\n";
  dir.write("M\xC3\xA4trix.csv", "species,T1,T2,T3\r\nAlpha,90,50,20\r\nBeta,10,50,10\r\n");
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string longName(80, 'n');
  const std::string built = ": 4 strains of 2 species, 3 tests, against the matrix built from them";
  struct Case {
    std::string file;
    bool againstMatrix;
    std::string title;    // as the text report writes it
    std::string picture;  // the picture's, XML escaped
  } cases[] = {
      {"St\xC3\xA4mme.csv", false, "Validation of " + d + "/St\xC3\xA4mme.csv" + built,
       "Validation of " + d + "/St\xC3\xA4mme.csv" + built + ": leave-one-out"},
      {"St\xC3\xA4mme.csv", true,
       "Validation of " + d + "/St\xC3\xA4mme.csv: 4 strains of 2 species against " + d +
           "/M\xC3\xA4trix.csv",
       "Validation of " + d + "/St\xC3\xA4mme.csv: 4 strains of 2 species against " + d +
           "/M\xC3\xA4trix.csv: against the matrix"},
      {"a&b\n\x1b[1m.csv", false, "Validation of " + d + "/a&b<U+000A><U+001B>[1m.csv" + built,
       "Validation of " + d + "/a&amp;b&lt;U+000A&gt;&lt;U+001B&gt;[1m.csv" + built +
           ": leave-one-out"},
      {longName + ".csv", false, "Validation of " + d + "/" + longName + ".csv" + built,
       "Validation of " + (d + "/" + longName).substr(0, kLongestPlotLabel - 1) + ellipsis + built +
           ": leave-one-out<title>Validation of " + d + "/" + longName + ".csv" + built +
           ": leave-one-out</title>"},
  };
  for (const Case& c : cases) {
    dir.write(c.file, strains);
    std::vector<std::string> arguments{"validate", (dir.path() / c.file).string(), "--svg",
                                       (dir.path() / "confusion.svg").string()};
    if (c.againstMatrix)
      arguments.insert(arguments.end(), {"--matrix", (dir.path() / "M\xC3\xA4trix.csv").string()});
    ToolRun run = runTool(arguments);
    ASSERT_NE(run.status, kToolCannotRun) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.title);
    const std::string svg = fileBytes(dir.path() / "confusion.svg");
    const std::string element = "font-weight=\"bold\">" + c.picture + "</text>";
    EXPECT_NE(svg.find(element), std::string::npos) << c.picture << "\n" << svg;
    // A character of the title's bold 14-pixel monospaced face is over 8
    // pixels wide.
    const std::string shown = c.picture.substr(0, c.picture.find("<title>"));
    std::size_t characters = 0;
    for (char byte : shown) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    std::smatch width;
    ASSERT_TRUE(std::regex_search(svg, width, std::regex("<svg [^>]*width=\"(\\d+)\"")));
    EXPECT_GE(std::stoi(width[1]), 10 + 8 * static_cast<int>(characters)) << c.picture;
  }
}

}  // namespace
}  // namespace korvid
