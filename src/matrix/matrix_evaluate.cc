// The evaluation of a group's matrix as identification practice measures
// it: does each species' most typical organism identify as that species, and
// which species does no test tell apart.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "identify/identification_rules.h"
#include "identify/scoring.h"
#include "matrix/counts_file.h"
#include "matrix/evidence_shares.h"
#include "matrix/group_files.h"
#include "matrix/identification_statistics.h"
#include "matrix/matrix_commands.h"
#include "matrix/matrix_file.h"
#include "matrix/matrix_separation.h"
#include "platform/cp437.h"
#include "platform/number_field.h"
#include "platform/numbering.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

// A species' median organism is positive in the tests in which at least
// half of its strains are.
constexpr int kMedianPositive = 50;

// `format` must take exactly one double. snprintf cuts a text longer than 31 characters instead of
// writing past the buffer.
std::string formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string scoreText(float score) { return formatNumberField(score, 1, 3); }

// The number counts from 1, as everywhere in the report, and the name is turned from code page 437
// into UTF-8 for the output.
std::string speciesLabel(const GroupMatrix& matrix, int species) {
  return std::to_string(species) + " " + cp437ToUtf8(numbered(matrix.speciesNames, species));
}

// %g drops trailing zeros, so a limit of 0.950 is written as 0.95 and one of 3.0 as 3.
std::string limitsText(const VerdictLimits& limits) {
  return "score at least " + formatted("%g", limits.acceptLevel) + ", standard deviate at most " +
         formatted("%g", limits.maxDeviate);
}

// The verdict of a pattern's identification, said of the species itself:
// "-" when another species is ranked first, or shares the first rank.
std::string_view ownVerdictText(const SelfIdentification& entry) {
  return entry.firstAlone() ? verdictText(entry.verdict) : "-";
}

void printPatterns(const MatrixEvaluation& evaluation, const GroupMatrix& matrix,
                   std::ostream& out) {
  constexpr std::string_view kHeading = "pattern";
  // A pattern has one character per test, so with fewer than 7 tests it is the heading that sets
  // the column's width; with 20 tests it is the pattern.
  std::size_t width = std::max(matrix.testNames.size(), kHeading.size());
  out << "\nMedian patterns (+ where P >= " << kMedianPositive
      << ", - otherwise), each identified as an isolate (a rank shared by equal scores is "
         "marked =):\n";
  out << "      #  " << std::left << std::setw(static_cast<int>(width)) << kHeading << std::right
      << "  score  rank  verdict         species\n";
  for (const SelfIdentification& entry : evaluation.species) {
    // Rank 0 means that the species is not among its own pattern's candidates. Its score then says
    // nothing, so both columns show "-", as they do after a failure.
    bool listed = entry.failure.empty() && entry.rank > 0;
    std::string rank = listed ? std::to_string(entry.rank) + (entry.tiedWith ? "=" : "") : "-";
    out << std::setw(7) << entry.species << "  " << std::left << std::setw(static_cast<int>(width))
        << entry.pattern << std::right << std::setw(7) << (listed ? scoreText(entry.score) : "-")
        << std::setw(6) << rank << "  " << std::left << std::setw(14) << ownVerdictText(entry)
        << std::right << "  " << cp437ToUtf8(numbered(matrix.speciesNames, entry.species)) << "\n";
  }
}

// How many patterns identify their species, ranked first alone and
// acceptably, and the species whose pattern is not ranked first alone;
// whether every pattern identifies its species acceptably.
bool printMisidentified(const MatrixEvaluation& evaluation, const GroupMatrix& matrix,
                        const VerdictLimits& limits, std::ostream& out) {
  // These point into evaluation.species, which must not grow or move while the list is in use.
  std::vector<const SelfIdentification*> misidentified;
  std::size_t acceptable = 0;
  for (const SelfIdentification& entry : evaluation.species) {
    // The two counts are kept apart because a species may be ranked first alone and still miss the
    // limits. With 10 species, 9 may be first alone and only 7 of them acceptable.
    if (!entry.firstAlone()) misidentified.push_back(&entry);
    if (entry.acceptable()) ++acceptable;
  }
  const std::size_t species = evaluation.species.size();
  out << "\nMedian patterns that identify their species: " << species - misidentified.size()
      << " of " << species << " ranked first alone, " << acceptable << " of " << species
      << " acceptably (" << limitsText(limits) << ").\n";
  if (misidentified.empty() && acceptable == species) {
    out << "Every species' median pattern identifies that species.\n";
    return true;
  }
  // Every pattern is ranked first alone here, but some not acceptably: there is no species to
  // list, yet the result is still false and so reaches the exit code.
  if (misidentified.empty()) return false;
  out << "\nSpecies whose median pattern does not identify them: " << misidentified.size() << "\n";
  for (const SelfIdentification* entry : misidentified) {
    out << "  " << speciesLabel(matrix, entry->species) << ": ";
    // A failed identification left no rank or score, so it must be handled before the lines below
    // read them.
    if (!entry->failure.empty()) {
      out << entry->failure << "\n";
      continue;
    }
    // A species of rank 1 is in this list only because it shares that rank, so tiedWith names the
    // other species.
    if (entry->rank == 1) {
      out << "ranked first together with " << speciesLabel(matrix, entry->tiedWith) << " ("
          << scoreText(entry->score) << "), which the pattern does not tell apart\n";
      continue;
    }
    // identifiedAs is still 0 when scoring gave no candidates at all. Otherwise it is the first
    // candidate, which is another species, as rank 1 was dealt with above.
    if (entry->identifiedAs == 0)
      out << "no species scores 0.010";
    else
      out << "identified as " << speciesLabel(matrix, entry->identifiedAs) << " ("
          << scoreText(entry->identifiedScore) << ")";
    // The species may stand lower in the list, with a score of its own, or be missing from it,
    // which leaves its rank at 0.
    if (entry->rank > 0)
      out << "; its own score " << scoreText(entry->score) << ", rank " << entry->rank << "\n";
    else
      out << "; its own score below 0.010\n";
  }
  return false;
}

void printPairs(const MatrixEvaluation& evaluation, const GroupMatrix& matrix, std::ostream& out) {
  if (evaluation.pairs.empty()) {
    out << "\nEvery two species differ by more than " << kSeparatingDifference
        << " points in some test.\n";
    return;
  }
  out << "\nPairs of species that no test separates by more than " << kSeparatingDifference
      << " points: " << evaluation.pairs.size() << "\n";
  for (const InseparablePair& pair : evaluation.pairs)
    out << "  " << speciesLabel(matrix, pair.first) << " / " << speciesLabel(matrix, pair.second)
        << ": largest difference " << pair.largestDifference << ", test " << pair.test << " "
        << quotedName(numbered(matrix.testNames, pair.test)) << "\n";
}

// What the values rest on: per species the strains and the values resting on
// few of them, then the same over all.
void printStrainSupport(const CountsFile& counts, const GroupMatrix& matrix, std::ostream& out) {
  const MatrixCounts& strains = counts.counts;
  const int tests = strains.testCount();
  // Shared by the species' lines and the total, so that both are worded and rounded alike. 100.0
  // makes the division one of doubles: 1 of 3 values gives 33%, not 0%.
  auto line = [&](int strainCount, int few, int values) {
    out << strainCount << (strainCount == 1 ? " strain; " : " strains; ") << few << " of " << values
        << " values on fewer than " << kFewStrains << " strains ("
        << formatted("%.0f", 100.0 * few / values) << "%)\n";
  };
  out << "\nWhat the values rest on (" << counts.label
      << "): each species' strains (the most tested in any one test) and its values resting on "
         "fewer than "
      << kFewStrains
      << " strains tested, which can take only a few values (of 3 strains: 1, 33, 67 or 99; "
         "values not known are not counted):\n";
  // The total adds up each species' own strain count, so a strain tested in many tests is not
  // counted once per test.
  int allStrains = 0, allFew = 0;
  for (int species = 1; species <= strains.speciesCount(); ++species) {
    const int strainCount = strains.strainsTested(species), few = strains.fewStrainValues(species);
    allStrains += strainCount;
    allFew += few;
    out << "  " << speciesLabel(matrix, species) << ": ";
    line(strainCount, few, tests);
  }
  out << "  all: ";
  // The total is set against every cell of the matrix: 4 species by 20 tests make 80 values, of
  // which 8 resting on few strains are 10%.
  line(allStrains, allFew, strains.speciesCount() * tests);
}

}  // namespace

// Works in two independent passes: each species' median pattern is scored against the whole
// matrix, then every two species are compared test by test. Both lists come out in order of
// species number. Only the first pass depends on `limits`, through the verdict.
MatrixEvaluation evaluateMatrix(const PercentView& matrix, const VerdictLimits& limits) {
  MatrixEvaluation evaluation;
  int speciesCount = matrix.speciesCount;
  int testCount = matrix.testCount;
  CandidateList candidates;
  for (int species = 1; species <= speciesCount; ++species) {
    // The entry is added before scoring, so a species whose scoring fails still appears in the
    // report with its pattern. The reference holds only until the next emplace_back, that is, for
    // this turn of the loop.
    SelfIdentification& entry = evaluation.species.emplace_back();
    entry.species = species;
    TestResults results(testCount);
    for (int test = 1; test <= testCount; ++test) {
      // A value of exactly 50 counts as positive and 49 as negative. No test is left as 0, so a
      // matrix file's "?", which is read as 50, becomes a "+" too.
      char result = matrix.at(species, test) >= kMedianPositive ? '+' : '-';
      results.set(test, result);
      entry.pattern += result;
    }
    // A run-time error ends only this species' identification. Its report is kept as text, and the
    // loop goes on without reading candidates that the failed call may not have filled.
    try {
      scoreSpecies(matrix, results.codes(), candidates);
    } catch (const RunTimeError& error) {
      entry.failure = errorReport(error);
      continue;
    }
    // The candidates stand best first, so row 1 is what the pattern identifies as. The verdict
    // belongs to that species, which need not be the one the pattern came from.
    if (candidates.count > 0) {
      entry.identifiedAs = candidates.species(1);
      entry.identifiedScore = candidates.score(1);
      entry.verdict = identificationVerdict(
          candidates.score(1), typicality(matrix, results, entry.identifiedAs), limits);
    }
    for (int row = 1; row <= candidates.count; ++row)
      if (candidates.species(row) == species) {
        // Equal scores share a rank, and each of them is tied with the others.
        entry.rank = row;
        // With scores 0.480, 0.260, 0.260 and the species in row 3, the rank goes from 3 to 2 and
        // stops, as 0.480 differs. The scores are compared exactly, so two that merely print alike
        // do not share a rank.
        while (entry.rank > 1 && candidates.score(entry.rank - 1) == candidates.score(row))
          --entry.rank;
        entry.score = candidates.score(row);
        // Starts at the top of the shared rank and skips the species' own row, so a tie is found
        // above or below it. In the example above, row 2 is the one named; of several tied
        // species, the first is kept.
        for (int other = entry.rank; other <= candidates.count && entry.tiedWith == 0; ++other)
          if (other != row && candidates.score(other) == entry.score)
            entry.tiedWith = candidates.species(other);
      }
  }
  // Starting the second species after the first takes each pair once and no species with itself: 5
  // species make 10 pairs.
  for (int first = 1; first <= speciesCount; ++first)
    for (int second = first + 1; second <= speciesCount; ++second) {
      // Starting at -1 lets a difference of 0 count, so two species with the same values
      // throughout are reported with difference 0 and test 1, not with test 0, which names
      // nothing.
      InseparablePair pair{first, second, -1, 0};
      for (int test = 1; test <= testCount; ++test) {
        int difference = std::abs(percentDifference(matrix, first, second, test));
        // The strict comparison keeps the first of equal differences: 10, 30, 30 gives test 2.
        if (difference > pair.largestDifference) {
          pair.largestDifference = difference;
          pair.test = test;
        }
      }
      if (!separates(pair.largestDifference)) evaluation.pairs.push_back(pair);
    }
  return evaluation;
}

namespace {

// The report of evaluate on a matrix under its title; `evidence`, when not
// empty, is the line that says what the values rest on.
int reportEvaluation(const std::string& title, const PercentView& percent,
                     const GroupMatrix& matrix, const std::vector<std::vector<bool>>* notKnown,
                     std::string_view notKnownValues, const std::string& evidence,
                     const VerdictLimits& limits, std::ostream& out,
                     const CountsFile* counts = nullptr) {
  // The evaluation is finished before anything is written, and the parts below then come out in
  // the order of these calls.
  MatrixEvaluation evaluation = evaluateMatrix(percent, limits);
  out << title << ": " << matrix.speciesNames.size() << " species, "
      << counted(matrix.testNames.size(), "test") << "\n";
  if (!evidence.empty()) out << evidence << "\n";
  printPatterns(evaluation, matrix, out);
  // The result is held until the end, so that the remaining parts are written even when a species
  // is misidentified.
  bool everyAcceptable = printMisidentified(evaluation, matrix, limits, out);
  printPairs(evaluation, matrix, out);
  // This part only informs: nothing in it changes the exit code.
  printSeparationReport(percent, matrix, notKnown, notKnownValues, out);
  if (counts) printStrainSupport(*counts, matrix, out);
  // Success needs both conditions. One inseparable pair makes the code that of findings even if
  // every pattern identifies its species acceptably.
  return everyAcceptable && evaluation.pairs.empty() ? kToolSuccess : kToolFindings;
}

}  // namespace

int evaluateGroup(const ToolGroup& group, const DataDirectory& directory, ToolStreams streams,
                  const VerdictLimits& limits) {
  // `loaded` owns the names and percentages that the report refers to, so it must live until
  // reportEvaluation returns.
  std::unique_ptr<LoadedGroup> loaded = readGroupOrReport(directory, group.row, streams.err);
  if (!loaded) return kToolCannotRun;
  if (std::optional<std::string> why = unscorableMatrix(group, loaded->database))
    return cannotRun(streams.err, *why);
  const GroupMatrix& matrix = loaded->matrix;
  std::optional<EvidenceSummary> summary = summarizeEvidence(
      directory, group.row, matrix.speciesNames, matrix.testNames, loaded->database.percent);
  // Without a summary, or with one that does not match the matrix, no cell can be marked as not
  // known, so null is passed. A summary that does not match still gives its sentence.
  if (!summary || !summary->matches)
    return reportEvaluation(group.label, loaded->database.percentView(), matrix, nullptr,
                            kFiftiesNotKnown, summary ? evidenceSentence(*summary) : "", limits,
                            streams.out);
  // The evidence file tells the values not known from the 50s it codes v.
  return reportEvaluation(group.label, loaded->database.percentView(), matrix, &summary->notKnown,
                          "values not known (without a row in " + summary->fileName + ")",
                          evidenceSentence(*summary), limits, streams.out);
}

// The file carries its own marks for "?" cells, so no evidence file is looked for and the evidence
// line is left out. `counts` may be null, which omits the part on strains.
int evaluateMatrixFile(const MatrixFile& file, ToolStreams streams, const VerdictLimits& limits,
                       const CountsFile* counts) {
  return reportEvaluation(file.label, file.percent.view(), file.matrix, &file.notKnown,
                          "values not known (\"?\")", "", limits, streams.out, counts);
}

}  // namespace korvid
