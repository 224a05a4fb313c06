// Checks of the data base files that come with the program, read through the
// program's own loader and scored by its own scoring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "database/field_reader.h"
#include "database/reference_database.h"
#include "identify/scoring.h"
#include "matrix/evidence_shares.h"
#include "matrix/matrix_commands.h"

namespace korvid {
namespace {

// A function-local static, so the tests share one directory object, built on first use. The path
// comes from KORVID_SOURCE_DIR, set at build time, and so does not depend on the directory the
// tests are started in.
const DataDirectory& bundled() {
  static const DataDirectory directory(std::filesystem::path(KORVID_SOURCE_DIR) / "data");
  return directory;
}

// Reads the group's files anew at each call, so no test sees a data base changed by another. The
// loader's last argument is a callback, which has nothing to do here.
ReferenceDatabase load(OrganismGroup group) {
  ReferenceDatabase database;
  loadReferenceDatabase(bundled(), selectGroupRow(group), database, [] {});
  return database;
}

// Reads one field per species in file order, so species s is at index s - 1. The count comes from
// the group row, not from the file.
std::vector<std::string> speciesNames(const GroupRow& row) {
  DatabaseFieldReader reader(bundled(), row.nameFile);
  std::vector<std::string> names;
  for (int s = 1; s <= row.speciesCount; ++s) names.push_back(reader.readStringField());
  return names;
}

std::string trimmed(std::string text) {
  // For text of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased. Leading spaces stay.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Space passes, and so does an empty string, which is why the names test checks for emptiness
// separately.
bool printableAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 32 || c > 126) return false;
  return true;
}

// The candidates when the isolate shows species s's median pattern: + where
// its percentage is 50 or more, - elsewhere.
CandidateList scoredOnMedianPattern(const ReferenceDatabase& database, int s) {
  // Each test gets + or -, so none is left as not done. A percentage of exactly 50 counts as +.
  TestResults results;
  for (int t = 1; t <= database.testCount(); ++t)
    results.set(t, database.percent.at(s, t) >= 50 ? '+' : '-');
  CandidateList candidates;
  scoreSpecies(database, results, candidates);
  return candidates;
}

// The rank of species s when the isolate shows its median pattern: 1 when
// no other species scores higher (a tie counts as first).
int medianPatternRank(const ReferenceDatabase& database, int s) {
  // Counts from the top past the rows that score strictly higher, which relies on rows in falling
  // order of score. With scores 0.4, 0.3, 0.3 and the species in row 3, the count stops at row 2,
  // so the rank is 2.
  CandidateList candidates = scoredOnMedianPattern(database, s);
  for (int row = 1; row <= candidates.count; ++row)
    if (candidates.species(row) == s) {
      int rank = 1;
      while (rank < row && candidates.score(rank) > candidates.score(row)) ++rank;
      return rank;
    }
  // Zero fails both the check for rank 1 and the check for a rank above 1, and adds nothing to the
  // Streptomyces count.
  return 0;  // not even a candidate
}

// The species that score as high as species s on its median pattern.
std::set<int> tiedWith(const ReferenceDatabase& database, int s) {
  CandidateList candidates = scoredOnMedianPattern(database, s);
  std::set<int> tied;
  // The comparison is with row 1, so the result means ties with s only when s itself has the top
  // score. The count is tested first, so an empty list never reads a score.
  for (int row = 1; row <= candidates.count && candidates.score(row) == candidates.score(1); ++row)
    if (candidates.species(row) != s) tied.insert(candidates.species(row));
  return tied;
}

class BundledDataTest : public testing::TestWithParam<OrganismGroup> {};

TEST_P(BundledDataTest, NamesArePrintableDistinctAndFitTheReport) {
  const GroupRow& row = selectGroupRow(GetParam());
  std::set<std::string> seen;
  for (const std::string& name : speciesNames(row)) {
    EXPECT_TRUE(printableAscii(name)) << name;
    EXPECT_FALSE(name.empty());
    // The score starts in column 50 of the report, so a name may fill columns 1 to 49 at most.
    EXPECT_LE(name.size(), 49u) << name << ": its score would move to the next row";
    EXPECT_TRUE(seen.insert(name).second) << "species twice: " << name;
  }
  ReferenceDatabase database = load(GetParam());
  std::set<std::string> tests, heads;
  for (int t = 1; t <= database.testCount(); ++t) {
    // Trimmed so that two names differing only in trailing spaces count as the same test.
    std::string name = trimmed(database.testName(t));
    EXPECT_TRUE(printableAscii(name)) << name;
    EXPECT_TRUE(tests.insert(name).second) << "test twice: " << name;
    // GELATINASE and a test called GELATIN would both show as GELA, so the first four characters
    // must be distinct too.
    EXPECT_TRUE(heads.insert(database.testName(t).substr(0, 4)).second)
        << "the conflict lines show only four characters: " << name;
  }
}

TEST_P(BundledDataTest, EveryPercentageAllowsBothResults) {
  ReferenceDatabase database = load(GetParam());
  for (int s = 1; s <= database.speciesCount(); ++s)
    for (int t = 1; t <= database.testCount(); ++t) {
      // 0 would say that the species never shows a +, and 100 that it never shows a -.
      int p = database.percent.at(s, t);
      EXPECT_TRUE(p >= 1 && p <= 99) << "species " << s << " test " << t << ": " << p;
    }
}

TEST_P(BundledDataTest, FilesKeepTheirCrLfLineEnds) {
  const GroupRow& row = selectGroupRow(GetParam());
  for (std::string_view name : {row.nameFile, row.testFile, row.matrixFile}) {
    // Binary mode keeps the bytes as stored; text mode may turn CR LF into LF on some platforms.
    std::ifstream in(bundled().path() / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file must stop here, because size() - 2 below would wrap around and substr would
    // throw.
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
    // Checks the pair from both sides: each LF needs a CR before it, each CR an LF after it.
    // "A\r\nB\n" fails at byte 4. The assertion ends the test at the first bad byte instead of
    // reporting every line.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bool lineFeedAfterCr = bytes[i] != '\n' || (i > 0 && bytes[i - 1] == '\r');
      bool crBeforeLineFeed = bytes[i] != '\r' || (i + 1 < bytes.size() && bytes[i + 1] == '\n');
      ASSERT_TRUE(lineFeedAfterCr && crBeforeLineFeed) << name << " byte " << i;
    }
  }
}

TEST_P(BundledDataTest, EvidenceFileDescribesTheFilesWithTheSharesTheNotesState) {
  // As data/SOURCES.md and the group notes under data/tables/ state them.
  const std::map<OrganismGroup, std::string> statedShares{
      {1, "3.8 % sourced (404), 2.3 % recalled (247), 93.9 % unknown (9998)"},
      {2, "11.8 % sourced (36), 80.7 % recalled (247), 7.5 % unknown (23)"},
      {3, "16.7 % sourced (69), 69.1 % recalled (286), 14.3 % unknown (59)"},
      {4, "22.2 % sourced (32), 66.0 % recalled (95), 11.8 % unknown (17)"}};
  ReferenceDatabase database = load(GetParam());
  std::vector<std::string> tests;
  for (int t = 1; t <= database.testCount(); ++t) tests.push_back(trimmed(database.testName(t)));
  std::optional<EvidenceSummary> evidence = summarizeEvidence(
      bundled(), database.group, speciesNames(database.group), tests, database.percent);
  ASSERT_TRUE(evidence) << "no evidence file beside " << database.group.nameFile;
  EXPECT_TRUE(evidence->matches) << evidence->text;
  EXPECT_EQ(evidence->text, statedShares.at(GetParam()));
}

// A group added here also needs an entry in statedShares, whose at() throws for an unknown group.
INSTANTIATE_TEST_SUITE_P(AllGroups, BundledDataTest, testing::Values(1, 2, 3, 4));

// The species ranked first when the isolate shows species s's median pattern.
int firstOnMedianPattern(const ReferenceDatabase& database, int s) {
  return scoredOnMedianPattern(database, s).species(1);
}

TEST(BundledDataSelfIdentificationTest,
     EverySpeciesOfTheSmallGroupsIdentifiesItselfWithTheTiesAndExceptionsItsNotesState) {
  // As the group notes under data/tables/ state them: the pairs that tie at
  // the top on their median patterns (first the one listed first in its
  // group), and the species whose median pattern ranks another species
  // first, with that species.
  const std::set<std::pair<std::string, std::string>> statedTies{{"C. tritici", "C. iranicum"}};
  const std::map<std::string, std::string> statedExceptions{
      {"Bacterionema matruchotii", "Rothia dentocariosa"}};
  std::set<std::pair<std::string, std::string>> ties;
  // Group 1 is left out because only a small part of its species rank first; its own test below
  // counts them.
  for (OrganismGroup group : {2, 3, 4}) {
    ReferenceDatabase database = load(group);
    std::vector<std::string> names = speciesNames(database.group);
    auto name = [&](int s) { return names[static_cast<std::size_t>(s - 1)]; };
    for (int s = 1; s <= database.speciesCount(); ++s) {
      auto exception = statedExceptions.find(name(s));
      if (exception != statedExceptions.end()) {
        // A listed exception must remain one: if a data change lets the species rank first, this
        // fails and the stated list has to follow.
        EXPECT_GT(medianPatternRank(database, s), 1)
            << "group " << group << ": " << name(s) << " now ranks first";
        EXPECT_EQ(name(firstOnMedianPattern(database, s)), exception->second)
            << "group " << group << ": " << name(s);
        continue;
      }
      EXPECT_EQ(medianPatternRank(database, s), 1) << "group " << group << ": " << name(s);
      for (int other : tiedWith(database, s)) {
        // Ordered by species number, so a tie gives the same pair from either side: species 5 and
        // 9 give (5, 9) both times, and the set keeps one.
        std::pair<std::string, std::string> tie{name(std::min(s, other)), name(std::max(s, other))};
        EXPECT_TRUE(statedTies.count(tie))
            << "group " << group << ": " << name(s) << " ties with " << name(other);
        ties.insert(tie);
      }
    }
  }
  // The loop above rejects ties that are not stated; this rejects stated ties that did not occur.
  // Together they require the two sets to be equal.
  for (const auto& tie : statedTies)
    EXPECT_TRUE(ties.count(tie)) << tie.first << " and " << tie.second << " no longer tie";
}

TEST(BundledDataDecisionTest, TheFilesHoldTheValuesTheNotesDecideAgainstTheirEvidence) {
  // As the group notes under data/tables/ decide them where a coded value
  // went beyond or against its evidence.
  struct Decision {
    OrganismGroup group;
    std::string species, test;
    int percent;
  } const decisions[] = {
      {1, "Streptomyces praecox", "WHITE SER", 50},  // inferred from grey, spoken against
      {1, "Streptomyces praecox", "GREY SERIES", 90},
      {1, "Streptomyces albus", "XYLOSE", 90},  // one encyclopedia copy alone
      {1, "Streptomyces albus", "MANNITOL", 90},
      {1, "Streptomyces albus", "FRUCTOSE", 90},
      {1, "Streptomyces albus", "INOSITOL", 10},
      {1, "Streptomyces albus", "RHAMNOSE", 10},
      {1, "Streptomyces albus", "SUCROSE", 10},
      {1, "Streptomyces scabies", "SPIRALES", 99},  // kept, recalled
      {2, "M. ulcerans", "25C growth", 90},
      {2, "M. ulcerans", "37C growth", 10},        // softened for the scant growth reported
      {3, "C. pseudotuberculosis", "Xylose", 50},  // sources differ, as for C. bovis maltose
      {3, "C. bovis", "Maltose", 50},
      {3, "Rothia dentocariosa", "Salicin", 99},  // all 50 isolates
  };
  for (const Decision& decision : decisions) {
    ReferenceDatabase database = load(decision.group);
    std::vector<std::string> names = speciesNames(database.group);
    auto species = std::find(names.begin(), names.end(), decision.species);
    ASSERT_NE(species, names.end()) << decision.species;
    int test = 1;
    while (test <= database.testCount() && trimmed(database.testName(test)) != decision.test)
      ++test;
    ASSERT_LE(test, database.testCount()) << decision.test;
    EXPECT_EQ(database.percent.at(static_cast<int>(species - names.begin()) + 1, test),
              decision.percent)
        << decision.species << ", " << decision.test;
  }
}

TEST(BundledDataSeparationTest, ThePairsThatNoTestSeparatesAreTheOnesTheNotesList) {
  // As the group notes under data/tables/ list them, each pair in species
  // order: the pairs whose percentages differ by 60 points or less in every
  // test.
  using Pairs = std::set<std::pair<std::string, std::string>>;
  const std::map<OrganismGroup, Pairs> statedPairs{
      {2, {{"M. marinum", "M. asiaticum"}}},
      {3,
       {{"C. pseudotuberculosis", "Bacterionema matruchotii"},
        {"C. xerosis", "C. minutissimum"},
        {"C. xerosis", "Bacterionema matruchotii"},
        {"C. kutscheri", "Rothia dentocariosa"},
        {"C. kutscheri", "Bacterionema matruchotii"},
        {"Rothia dentocariosa", "Bacterionema matruchotii"}}},
      {4,
       {{"C. michiganense", "C. fascians"},
        {"C. poinsettiae", "C. betae"},
        {"C. poinsettiae", "C. fascians"},
        {"C. fascians", "C. rathayi"},
        {"C. tritici", "C. iranicum"}}}};
  for (const auto& [group, stated] : statedPairs) {
    ReferenceDatabase database = load(group);
    std::vector<std::string> names = speciesNames(database.group);
    auto name = [&](int s) { return names[static_cast<std::size_t>(s - 1)]; };
    Pairs found;
    for (const InseparablePair& pair : evaluateMatrix(database.percentView()).pairs)
      found.insert({name(pair.first), name(pair.second)});
    EXPECT_EQ(found, stated) << "group " << group;
  }
}

TEST(BundledDataSelfIdentificationTest, StreptomycesShareIsTheOneItsNotesState) {
  ReferenceDatabase database = load(1);
  int identified = 0;
  // The comparison adds 1 for true and 0 for false. A species tied for the top has rank 1 and is
  // counted.
  for (int s = 1; s <= database.speciesCount(); ++s)
    identified += medianPatternRank(database, s) == 1;
  std::printf("group 1: %d of %d species identify themselves by their median pattern\n", identified,
              database.speciesCount());
  // An exact count, so a data change that raises it fails as well as one that lowers it.
  EXPECT_EQ(identified, 54) << "data/SOURCES.md and data/tables/SMY.md state 54 of 463";
}

}  // namespace
}  // namespace korvid
