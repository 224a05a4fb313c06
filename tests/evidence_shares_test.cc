// The shares of sourced, recalled and unknown values read from a group's
// evidence file, and where korvid-matrix shows them.
#include "matrix/evidence_shares.h"

#include <gtest/gtest.h>

#include <map>

#include "matrix/csv.h"

#include "matrix_fixture.h"

namespace korvid {
namespace {

// Species A, B, C; tests T1, T2. A's T2 is the one value not known.
const std::vector<std::string> kSpecies{"A. alpha", "B. beta", "C. gamma"};
const std::vector<std::string> kTests{"T1", "T2"};

// In the codes of the rows below, 99 is +, 90 is (+), 50 is v, 10 is (-) and 1 is -. Species and
// tests count from 1 in the matrix but from 0 in the array, hence the two subtractions.
PercentMatrix smallMatrix() {
  PercentMatrix percent;
  const int16_t values[3][2] = {{99, 50}, {1, 10}, {50, 90}};
  for (int s = 1; s <= 3; ++s)
    for (int t = 1; t <= 2; ++t) percent.set(s, t, values[s - 1][t - 1]);
  return percent;
}

const std::string kHeader = "species\ttest\tcode\tbasis\tsource\tevidence\n";
const std::string kRows =
    "A. alpha\tT1\t+\tsourced\tBook 1970\tall strains positive\n"
    "A. alpha\tT1\t+\tsourced\tPaper 1980\tpositive\n"
    "B. beta\tT1\t-\trecalled\t\t\n"
    "B. beta\tT2\t(-)\trecalled\t\t\n"
    "C. gamma\tT1\tv\tsourced\tBook 1970\tstrains differ\n"
    "C. gamma\tT2\t(+)\trecalled\t\t\n";

std::optional<EvidenceSummary> summarize(const TempDir& dir) {
  return summarizeEvidence(DataDirectory(dir.path()), smallGroup().row, kSpecies, kTests,
                           smallMatrix());
}

// Six values are shared out: A's T1 and C's T1 are sourced (2 of 6, 33.3 %), both of B's and C's
// T2 are recalled (3 of 6), and A's T2 has no row (1 of 6). Counting rows instead would make A's
// T1 count twice. The line starting with # is passed over.
TEST(EvidenceSharesTest, CountsEachValueOnceWhateverItsRows) {
  TempDir dir;
  dir.write("TSTEVID.TSV", "# what the values rest on\n" + kHeader + kRows);
  std::optional<EvidenceSummary> summary = summarize(dir);
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->matches) << summary->text;
  EXPECT_EQ(summary->text, "33.3 % sourced (2), 50.0 % recalled (3), 16.7 % unknown (1)");
  EXPECT_EQ(evidenceSentence(*summary),
            "TSTEVID.TSV: values 33.3 % sourced (2), 50.0 % recalled (3), 16.7 % unknown (1)");
}

TEST(EvidenceSharesTest, ReadsCrLfLinesAndAFileNamedInAnotherCase) {
  TempDir dir;
  std::string text = kHeader + kRows;
  // The insertion moves the newline to at + 1, so the search goes on from at + 2. A step of one
  // would find the same newline again and never end.
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
    text.insert(at, "\r");
  dir.write("tstevid.tsv", text);
  std::optional<EvidenceSummary> summary = summarize(dir);
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->matches) << summary->text;
}

TEST(EvidenceSharesTest, ShowsNothingWithoutAnEvidenceFile) {
  TempDir dir;
  EXPECT_FALSE(summarize(dir));
  // Only the name file lacks the TST prefix here. The evidence file does lie in the directory, so
  // the empty result comes from the row's names and not from a missing file.
  GroupRow otherwiseNamed{"NAMES.DAT", "TSTTES.DAT", "TSTIDAT.DAT", 3, 2};
  dir.write("TSTEVID.TSV", kHeader + kRows);
  EXPECT_FALSE(evidenceFileName(otherwiseNamed));
  EXPECT_FALSE(summarizeEvidence(DataDirectory(dir.path()), otherwiseNamed, kSpecies, kTests,
                                 smallMatrix()));
}

TEST(EvidenceSharesTest, TellsTheValuesNotKnownFromTheFiftiesCodedVariable) {
  // The third member stays empty because the percents are passed separately, as the last argument.
  const GroupMatrix names{kSpecies, kTests, {}};
  TempDir dir;
  // A's T2 has no row, not known; C's T1 is 50 too, but coded v: variable.
  dir.write("TSTEVID.TSV", kHeader + kRows);
  // One row per species and one column per test. True marks a value not known, so only A's T2 is
  // set although two cells hold 50.
  EXPECT_EQ(notKnownByEvidence(DataDirectory(dir.path()), smallGroup().row, names, smallMatrix()),
            (std::vector<std::vector<bool>>{{false, true}, {false, false}, {false, false}}));

  // Without a file, or with one that does not describe the matrix, nothing
  // tells them apart.
  TempDir none;
  EXPECT_FALSE(
      notKnownByEvidence(DataDirectory(none.path()), smallGroup().row, names, smallMatrix()));
  TempDir stale;
  std::string text = kHeader + kRows;
  // The search meets B's T1 alone, since in (-) a bracket stands between the minus and the tab.
  text.replace(text.find("-\trecalled"), 1, "+");  // B's T1: 99 coded, the matrix holds 1
  stale.write("TSTEVID.TSV", text);
  EXPECT_FALSE(
      notKnownByEvidence(DataDirectory(stale.path()), smallGroup().row, names, smallMatrix()));
}

// An evidence file that does not fit still yields a summary, with matches false and the reason as
// its text; only a missing file yields none. Each case spoils one thing in a valid file, so the
// reason can be compared word for word.
TEST(EvidenceSharesTest, AFileThatDoesNotDescribeTheMatrixShowsNoShares) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const std::string valid = kHeader + kRows;
  // Changes the first occurrence only, so the text searched for must be long enough to pick out
  // the intended row. Text that does not occur makes replace throw std::out_of_range rather than
  // leave the file valid.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = valid;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const Case cases[] = {
      {"a species the name file lacks", replaced("C. gamma\tT1", "C. delta\tT1"),
       "line 6: no species \"C. delta\" in the name file"},
      {"a test the test file lacks", replaced("B. beta\tT2", "B. beta\tT3"),
       "line 5: no test \"T3\" in the test file"},
      {"a code the matrix does not hold", replaced("(+)\trecalled", "+\trecalled"),
       "line 7: C. gamma, T2: code + (99) but the matrix holds 90"},
      {"the code of an unknown value", valid + "A. alpha\tT2\t?\trecalled\t\t\n",
       "line 8: unknown code \"?\""},
      {"a basis other than sourced or recalled", replaced("-\trecalled", "-\tguessed"),
       "line 4: basis \"guessed\""},
      {"a row short of a column",
       replaced("B. beta\tT2\t(-)\trecalled\t\t\n", "B. beta\tT2\t(-)\trecalled\t\n"),
       "line 5: 5 columns, not 6"},
      {"a coded value without a row", replaced("C. gamma\tT2\t(+)\trecalled\t\t\n", ""),
       "species 3, test 2: 90 has no row (a value without one is unknown, 50)"},
      {"no header row", kRows, "line 1: not the header row"},
      {"an empty file", "", "no header row"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("TSTEVID.TSV", c.text);
    std::optional<EvidenceSummary> summary = summarize(dir);
    ASSERT_TRUE(summary) << c.what;
    EXPECT_FALSE(summary->matches) << c.what;
    EXPECT_EQ(summary->text, c.reason) << c.what;
    EXPECT_EQ(evidenceSentence(*summary),
              std::string("TSTEVID.TSV does not describe these files (") + c.reason +
                  "): no shares shown")
        << c.what;
  }
}

TEST(EvidenceSharesTest, EvaluateAndCheckShowTheSharesOfEachGroupWithAnEvidenceFile) {
  TempDir dir;
  copyBundledDataWithEvidence(dir);
  // Takes the evidence from group 2 alone, so the same directory shows groups with shares and one
  // without.
  std::filesystem::remove(dir.path() / "MYCEVID.TSV");  // a group of the laboratory's own, say
  DataDirectory directory(dir.path());
  ToolRun evaluated =
      runCommand([&](ToolStreams s) { return evaluateGroup(builtInGroup(4), directory, s); });
  // The sentence has to come directly after the line that ends in "tests".
  EXPECT_NE(evaluated.out.find("tests\nCRPEVID.TSV: values "), std::string::npos) << evaluated.out;
  ToolRun withoutEvidence =
      runCommand([&](ToolStreams s) { return evaluateGroup(builtInGroup(2), directory, s); });
  EXPECT_EQ(withoutEvidence.out.find("EVID.TSV"), std::string::npos) << withoutEvidence.out;

  ToolRun checked = runCommand([&](ToolStreams s) { return checkDatabase(directory, s); });
  for (std::string_view code : {"SMY", "CRA", "CRP"})
    EXPECT_NE(checked.out.find("  note: " + std::string(code) + "EVID.TSV: values "),
              std::string::npos)
        << code << "\n"
        << checked.out;
  EXPECT_EQ(checked.out.find("MYCEVID.TSV"), std::string::npos) << checked.out;
  // A group without an evidence file does not make the check fail.
  EXPECT_EQ(checked.status, kToolSuccess) << checked.out;
}

TEST(EvidenceSharesTest, ExportWritesNotKnownOnlyWhereTheEvidenceFileSaysSo) {
  // Of group 2's 45 fifties, 22 are coded v, variable, and stay 50.
  TempDir dir;
  copyBundledDataWithEvidence(dir);
  ToolRun exported = runCommand(
      [&](ToolStreams s) { return exportGroup(builtInGroup(2), DataDirectory(dir.path()), s); });
  ASSERT_EQ(exported.status, kToolSuccess) << exported.err;
  std::map<std::string, int> cells;
  // Field 0 is skipped as the row's label. The heading record is tallied too, which does no harm
  // because only the counts of "?" and "50" are read.
  for (const CsvRecord& record : readCsv(exported.out))
    for (std::size_t field = 1; field < record.fields.size(); ++field)
      ++cells[record.fields[field]];
  // The two counts add up to the group's 45 fifties, so each of them is written either as ? or as
  // 50.
  EXPECT_EQ(cells["?"], 23);
  EXPECT_EQ(cells["50"], 22);
}

TEST(EvidenceSharesTest, CheckWarnsOfAnEvidenceFileTheMatrixNoLongerFits) {
  TempDir dir;
  copyBundledDataWithEvidence(dir);
  std::string matrix = fileBytes(dir.path() / "CRPIDAT.DAT");
  // Replaces a single character, which is right only while the first value has one digit. The
  // assertion below catches a longer one: 10 would become 980.
  matrix.replace(0, 1, "98");  // species 1, test 1: "-" (1) becomes 98
  ASSERT_EQ(matrix.substr(0, 3), "98,");
  dir.write("CRPIDAT.DAT", matrix);
  ToolRun checked =
      runCommand([&](ToolStreams s) { return checkDatabase(DataDirectory(dir.path()), s); });
  // The text stops before the line number, which depends on the bundled file; the next expectation
  // checks the species, the test and both values.
  EXPECT_NE(checked.out.find("  warning: CRPEVID.TSV does not describe these files (line "),
            std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find(
                "C. michiganense, Motility: code - (1) but the matrix holds 98): no shares shown"),
            std::string::npos)
      << checked.out;
}

}  // namespace
}  // namespace korvid
