#include "database/species_catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

#include "console_fixture.h"
#include "database/field_reader.h"
#include "file_fixture.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

// 45 species NAME1..NAME45 and two tests of 7 and 11 characters. Species 2
// has 85 and 5 percent, species 4 has 100 and 0, species s else s and s.
constexpr GroupRow kGroup{"TSTORG.DAT", "TSTTES.DAT", "TSTIDAT.DAT", 45, 2};

// Numbers run from 1 and lines end in CR LF: nameLines(2) gives NAME1 and NAME2. The inner
// parentheses append the prefix to lines first, so a string_view never has to be joined to a
// string with +.
std::string nameLines(int count, std::string_view prefix = "NAME") {
  std::string lines;
  for (int k = 1; k <= count; ++k) (lines += prefix) += std::to_string(k) + "\r\n";
  return lines;
}

// getline drops the line feed and yields no extra entry behind a final one, so "a\nb" and "a\nb\n"
// both give two lines. Whether the last line was ended must therefore be checked through the
// cursor column.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The group loaded on a fresh console.
struct CatalogueRun {
  // Declared first, so it is destroyed last, after the database and the catalogue that work with
  // its files.
  TempDir dir;
  VirtualConsole vc;
  ReferenceDatabase database;
  SpeciesCatalogue catalogue;
  // Length of the transcript when loading is done. printed() starts here, which keeps whatever
  // loading printed out of the expected lines.
  std::size_t loadedUpTo = 0;

  CatalogueRun() {
    dir.write(kGroup.nameFile, nameLines(45));
    dir.write(kGroup.testFile, "GELATIN\r\nNITRATE RED\r\n");
    std::string matrix;
    for (int s = 1; s <= 45; ++s) {
      // Row s belongs to species s, with the percentages in the order of the test names: "85,5"
      // gives species 2 85 for GELATIN and 5 for NITRATE RED.
      std::string p = s == 2   ? "85,5"
                      : s == 4 ? "100,0"
                               : std::to_string(s) + "," + std::to_string(s);
      matrix += p + "\r\n";
    }
    dir.write(kGroup.matrixFile, matrix);
    loadReferenceDatabase(vc.console, DataDirectory(dir.path()), kGroup, database);
    loadedUpTo = vc.display.transcript().size();
  }

  // The name the catalogue read last: a lookup of species 0 reads none and
  // yields it.
  std::string lastSpeciesName() {
    return catalogue.lookupSpeciesName(database, 0, kDiagnosisLookup);
  }

  // What the catalogue printed, line by line.
  std::vector<std::string> printed() const {
    return linesOf(vc.display.transcript().substr(loadedUpTo));
  }
};

TEST(SpeciesCatalogueTest, SpeciesListPausesBeforeEveryTwentiethLine) {
  CatalogueRun run;
  run.vc.keys.type("Y").type("ab");  // yes, then one key for each pause
  run.catalogue.offerSpeciesList(run.vc.console, run.database);

  std::vector<std::string> expected{"", "*WOULD YOU LIKE A LIST OF 45 SPECIES IN DATA BASE*? ", ""};
  for (int k = 1; k <= 45; ++k) {
    if (k == 20 || k == 40) expected.push_back("HIT ANY KEY CONTINUE...");
    expected.push_back(" " + std::to_string(k) + "   NAME" +
                       std::to_string(k));  // name in column 6 or 7
  }
  EXPECT_EQ(run.printed(), expected);
  EXPECT_EQ(run.vc.keys.remaining(), 0u);
  // Column 1 shows that the last name's line was ended, which the list of lines cannot tell.
  EXPECT_EQ(run.vc.console.cursorColumn(), 1);
  // Listing leaves its last name behind in the catalogue, where a later lookup below 1 finds it.
  EXPECT_EQ(run.lastSpeciesName(), "NAME45");
}

// A lower-case n, Enter and Escape all decline. Each answer gets a fresh run, so that neither keys
// nor transcript carry over.
TEST(SpeciesCatalogueTest, SpeciesListDeclinedPrintsNothingMore) {
  for (const char* answer : {"n", "\n", "\x1B"}) {
    CatalogueRun run;
    run.vc.keys.type(answer);
    run.catalogue.offerSpeciesList(run.vc.console, run.database);
    EXPECT_EQ(run.printed(), (std::vector<std::string>{
                                 "", "*WOULD YOU LIKE A LIST OF 45 SPECIES IN DATA BASE*? "}))
        << int(answer[0]);
  }
}

TEST(SpeciesCatalogueTest,
     ProbabilitiesListPausesAfterEveryTwentiethLineThenShowsTheChosenSpecies) {
  CatalogueRun run;
  // The second pause is ended by a function key, so a key without a character has to count as
  // well.
  run.vc.keys.type("y").type("a").pressScan(scan::f1);  // yes; the two pauses
  run.vc.keys.type("2.5\n").type("y").type("3.5\n").type("n");
  run.catalogue.offerSpeciesProbabilities(run.vc.console, run.database);

  std::vector<std::string> expected{"", "*WOULD YOU LIKE PROBABILITIES FOR ONE OF THE STRAINS*?",
                                    "", "*LISTED BELOW ARE ALL 45 SPECIES BY #(CHOOSE YOUR #)*"};
  for (int i = 1; i <= 45; ++i) {
    expected.push_back(" " + std::to_string(i) + " -->NAME" +
                       std::to_string(i));  // name in column 7 or 8
    if (i == 20 || i == 40) expected.push_back("ANY KEY TO CONTINUE...");
  }
  // 2.5 rounds to species 2, 3.5 to species 4; the values stand in one column.
  for (const char* line : {"*WHICH # DO YOU WANT*? 2.5", "", "NAME2", " GELATIN     0.850",
                           " NITRATE RED 0.050", "*ANOTHER #?*WHICH # DO YOU WANT*? 3.5", "",
                           "NAME4", " GELATIN     1.000", " NITRATE RED 0.000", "*ANOTHER #?"}) {
    expected.push_back(line);
  }
  EXPECT_EQ(run.printed(), expected);
  EXPECT_EQ(run.vc.keys.remaining(), 0u);
  EXPECT_EQ(run.vc.console.cursorColumn(), 12);  // behind "*ANOTHER #?"
  // The list ended at NAME45, but showing species 4 read the names again and stopped there.
  EXPECT_EQ(run.lastSpeciesName(), "NAME4");
}

TEST(SpeciesCatalogueTest, ANumberOutsideTheListIsAskedForAgainOnARowOfItsOwn) {
  CatalogueRun run;
  run.vc.keys.type("yab");  // yes; the two pauses
  // Rounding comes before the range check: 0.4 becomes 0 and 45.5 becomes 46, both outside 1 to
  // 45. The seventh number is accepted, and n then declines another.
  run.vc.keys.type("0\n46\n0.4\n45.5\n-1\n1e9\n45\n").type("n");
  run.catalogue.offerSpeciesProbabilities(run.vc.console, run.database);

  std::vector<std::string> lines = run.printed();
  // Four heading lines, 45 species and two pauses come first. Without this check a shorter output
  // would put the iterator below past the end.
  ASSERT_GT(lines.size(), 4u + 47u);
  std::vector<std::string> choice(lines.begin() + 4 + 47,
                                  lines.end());  // behind the list and its pauses
  EXPECT_EQ(choice,
            (std::vector<std::string>{"*WHICH # DO YOU WANT*? 0", "? 46", "? 0.4", "? 45.5", "? -1",
                                      "? 1e9", "? 45", "", "NAME45", " GELATIN     0.450",
                                      " NITRATE RED 0.450", "*ANOTHER #?"}));
  EXPECT_EQ(run.vc.keys.remaining(), 0u);
}

TEST(SpeciesCatalogueTest, LookupReadsTheNameFileAgainAtEveryCall) {
  CatalogueRun run;
  EXPECT_EQ(run.catalogue.lookupSpeciesName(run.database, 1, kDiagnosisLookup), "NAME1");
  EXPECT_EQ(run.catalogue.lookupSpeciesName(run.database, 45, kDiagnosisLookup), "NAME45");
  // The same species is asked for before and after the file changes, so a remembered name would be
  // caught.
  run.dir.write(kGroup.nameFile, nameLines(45, "RENAMED"));
  EXPECT_EQ(run.catalogue.lookupSpeciesName(run.database, 45, kDiagnosisLookup), "RENAMED45");
  EXPECT_EQ(run.lastSpeciesName(), "RENAMED45");
}

// An import puts new files in place by renaming them over the loaded ones:
// every later read of the names (lookups, the list, the list of the
// reference values) reads the name file that was loaded, never the new
// one, which would pair its names with the loaded matrix. A name file
// removed since the load is read all the same.
TEST(SpeciesCatalogueTest, TheNamesAreThoseOfTheLoadedFileWhateverIsPutInItsPlace) {
  for (bool removed : {false, true}) {
    CatalogueRun run;
    const std::filesystem::path names = run.dir.path() / kGroup.nameFile;
    if (removed) {
      std::filesystem::remove(names);
    } else {
      run.dir.write("new names", nameLines(45, "IMPORTED"));
      std::filesystem::rename(run.dir.path() / "new names", names);
    }
    EXPECT_EQ(run.catalogue.lookupSpeciesName(run.database, 45, kDiagnosisLookup), "NAME45");
    EXPECT_EQ(run.catalogue.lookupSpeciesName(run.database, 1, kMissingTestLookup), "NAME1");
    run.vc.keys.type("Y").type("ab");
    run.catalogue.offerSpeciesList(run.vc.console, run.database);
    std::vector<std::string> printed = run.printed();
    EXPECT_EQ(printed.back(), " 45   NAME45") << removed;
  }
}

// With a single name in the file, species 1 succeeds only if the lookup stops at the wanted line.
// Species 2 needs a second line and runs past the end.
TEST(SpeciesCatalogueTest, LookupOfSpeciesOneReadsOneNameOnly) {
  CatalogueRun run;
  run.dir.write(kGroup.nameFile, "ONLY\r\n");
  EXPECT_EQ(run.catalogue.lookupSpeciesName(run.database, 1, kDiagnosisLookup), "ONLY");
  EXPECT_THROW(run.catalogue.lookupSpeciesName(run.database, 2, kDiagnosisLookup), RunTimeError);
}

TEST(SpeciesCatalogueTest, LookupBelowOneReadsNothingAndYieldsTheLastNameRead) {
  CatalogueRun run;
  EXPECT_EQ(run.catalogue.lookupSpeciesName(run.database, 0, kDiagnosisLookup), "");
  run.catalogue.lookupSpeciesName(run.database, 7, kDiagnosisLookup);
  // A number below 1 leaves the last name as it was, so -3 still yields NAME7 from the lookup
  // before.
  EXPECT_EQ(run.catalogue.lookupSpeciesName(run.database, -3, kDiagnosisLookup), "NAME7");
}

TEST(SpeciesCatalogueTest, NoFileStaysOpenAfterALookupOrAFailure) {
  CatalogueRun run;
  // Counted after the fixture is set up, so that a difference can come only from the lookups.
  std::ptrdiff_t descriptorsBefore = openDescriptorCount();
  run.catalogue.lookupSpeciesName(run.database, 12, kDiagnosisLookup);
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
  // Species 46 fails in the middle of reading, with the file already open.
  EXPECT_THROW(run.catalogue.lookupSpeciesName(run.database, 46, kDiagnosisLookup), RunTimeError);
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

// Every read of the name file calls the catalogue's hook before each block
// (the program looks at the keyboard there): a long file does not keep a
// break from acting.
TEST(SpeciesCatalogueTest, EveryUseCallsTheHookBeforeEachBlockOfTheNameFile) {
  enum class Use { list, probabilities, lookup };
  for (Use use : {Use::list, Use::probabilities, Use::lookup}) {
    CatalogueRun run;
    // The zero bytes stand before the first name, so each use must read through the whole megabyte
    // to reach its species.
    run.dir.write(kGroup.nameFile, std::string(1 << 20, '\0') + nameLines(45));
    int calls = 0;
    // A catalogue of its own takes the place of run.catalogue, as the hook is handed over at
    // construction.
    SpeciesCatalogue catalogue([&calls] { ++calls; });
    switch (use) {
      case Use::list:
        run.vc.keys.type("yab");  // yes, a key for each pause
        catalogue.offerSpeciesList(run.vc.console, run.database);
        break;
      case Use::probabilities:
        run.vc.keys.type("yab3\nn");  // and species 3, no other
        catalogue.offerSpeciesProbabilities(run.vc.console, run.database);
        break;
      case Use::lookup:
        EXPECT_EQ(catalogue.lookupSpeciesName(run.database, 45, kDiagnosisLookup), "NAME45");
        break;
    }
    // 1,048,576 bytes in 64 blocks are 16,384 bytes a block. The names behind them may need a
    // further call, hence at least and not exactly 64.
    EXPECT_GE(calls, 64) << "use " << static_cast<int>(use) << ": a megabyte is 64 blocks";
  }
}

TEST(SpeciesCatalogueTest, FailuresNameTheLineOfTheFailingStatement) {
  enum class Use { list, probabilities, diagnosisLookup, missingTestLookup };
  const std::string fortyNames = nameLines(40);
  // The 12th name longer than a text can be: its reading ends the run.
  const std::string tooLongName =
      nameLines(11) + std::string(kLongestText + 1, 'L') + "\r\n" + nameLines(33);
  struct Case {
    const char* fault;
    std::optional<std::string> names;  // nothing: no name file
    Use use;
    ErrorCode code;
    int line;
  } cases[] = {
      {"no name file, list", std::nullopt, Use::list, ErrorCode::fileNotFound, 590},
      {"no name file, probabilities", std::nullopt, Use::probabilities, ErrorCode::fileNotFound,
       2520},
      {"no name file, diagnosis", std::nullopt, Use::diagnosisLookup, ErrorCode::fileNotFound,
       1470},
      {"no name file, missing tests", std::nullopt, Use::missingTestLookup, ErrorCode::fileNotFound,
       1910},
      {"40 names, list", fortyNames, Use::list, ErrorCode::inputPastEndOfFile, 610},
      {"40 names, probabilities", fortyNames, Use::probabilities, ErrorCode::inputPastEndOfFile,
       2540},
      {"40 names, diagnosis", fortyNames, Use::diagnosisLookup, ErrorCode::inputPastEndOfFile,
       1500},
      {"40 names, missing tests", fortyNames, Use::missingTestLookup, ErrorCode::inputPastEndOfFile,
       1920},
      {"a name too long, list", tooLongName, Use::list, ErrorCode::outOfStringSpace, 610},
      {"a name too long, probabilities", tooLongName, Use::probabilities,
       ErrorCode::outOfStringSpace, 2540},
      {"a name too long, diagnosis", tooLongName, Use::diagnosisLookup, ErrorCode::outOfStringSpace,
       1500},
      {"a name too long, missing tests", tooLongName, Use::missingTestLookup,
       ErrorCode::outOfStringSpace, 1920},
  };
  for (const Case& c : cases) {
    CatalogueRun run;
    if (c.names) {
      run.dir.write(kGroup.nameFile, *c.names);
    } else {
      // A name file that is missing fails the lookup that opens it: one of
      // a group whose files are read by name (not held from a load).
      std::filesystem::remove(run.dir.path() / kGroup.nameFile);
      run.database.heldNames.reset();
    }
    run.vc.keys.type("yab");  // yes, and keys for the pauses of a list
    try {
      switch (c.use) {
        case Use::list: run.catalogue.offerSpeciesList(run.vc.console, run.database); break;
        case Use::probabilities:
          run.catalogue.offerSpeciesProbabilities(run.vc.console, run.database);
          break;
        case Use::diagnosisLookup:
          run.catalogue.lookupSpeciesName(run.database, 45, kDiagnosisLookup);
          break;
        case Use::missingTestLookup:
          run.catalogue.lookupSpeciesName(run.database, 45, kMissingTestLookup);
          break;
      }
      ADD_FAILURE() << c.fault << ": no failure";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.code(), c.code) << c.fault << ": " << error.what();
      EXPECT_EQ(error.lineNumber(), c.line) << c.fault;
    }
  }
}

}  // namespace
}  // namespace korvid
