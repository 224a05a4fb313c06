/*
 * Prints the report for one scored isolate: a header, one line per candidate, a pause, then the
 * results that contradict the best species. It relies on the candidate list being ranked already,
 * as row 1 is taken for the best species. That name is kept while the candidate lines are printed,
 * then used in the conflict heading and returned to the caller.
 */
#include "identify/diagnosis_report.h"

#include "console/screen_output.h"
#include "dialogue/keyboard.h"
#include "identify/identification_rules.h"
#include "identify/report_layout.h"
#include "identify/report_lines.h"

namespace korvid {
namespace {

void printHeader(Console& console) {
  console.beep();
  console.endLine();
  console.printSpaces(3);
  console.printText("**COMPUTER DIAGNOSIS**");
  console.printSpaces(15);
  console.printText("**IDENTIFICATION SCORE**", Separator::endOfLine);
}

// Each name is looked up on its own, in list order, as its line is printed.
// Returns the name of row 1 (empty for an empty list).
std::string printCandidates(Console& console, SpeciesCatalogue& catalogue,
                            const ReferenceDatabase& database, const CandidateList& candidates) {
  std::string bestSpeciesName;
  // Rows run from 1 to count; those above count may still hold scores that keepCandidates wrote,
  // but they are no candidates.
  for (int row = 1; row <= candidates.count; ++row) {
    std::string name =
        catalogue.lookupSpeciesName(database, candidates.species(row), kDiagnosisLookup);
    if (row == 1) bestSpeciesName = name;
    console.printText(name);
    console.tabTo(kScoreColumn);
    console.printUsing("#.###", {candidates.score(row)});
  }
  return bestSpeciesName;
}

// Holds the candidate lines on the screen until a key is pressed, before the conflict part
// follows.
void pause(Console& console) {
  console.endLine();
  console.printText("Hit any key to continue ...", Separator::endOfLine);
  waitForKey(console);
  console.endLine();
}

void printConflictingResults(Console& console, const ReferenceDatabase& database,
                             const TestResults& results, int bestSpecies,
                             std::string_view bestSpeciesName) {
  console.printText("*ISOLATE TEST RESULTS AGAINST ");
  console.printText(bestSpeciesName);
  console.printText("*", Separator::endOfLine);
  // Conflicts come in ascending test number, each value as a fraction: a stored 85 percent arrives
  // here as 0.85.
  const std::vector<ConflictingTest> conflicts =
      conflictingTests(database.percentView(), results, bestSpecies);
  for (const ConflictingTest& conflict : conflicts)
    printTestValueLine(console, database.testName(conflict.test), conflict.value, conflict.result);
  if (conflicts.empty()) printNoneLine(console);
}

}  // namespace

std::string printDiagnosis(Console& console, SpeciesCatalogue& catalogue,
                           const ReferenceDatabase& database, const TestResults& results,
                           const CandidateList& candidates) {
  printHeader(console);
  std::string bestSpeciesName = printCandidates(console, catalogue, database, candidates);
  pause(console);
  if (candidates.count == 0) {
    // No best species to compare with: say so rather than compare with row
    // 1, which holds no candidate.
    console.printText("*NO SPECIES REACHED AN IDENTIFICATION SCORE OF 0.010*",
                      Separator::endOfLine);
    // The name is empty here, since the loop over the candidates had no row to take it from.
    return bestSpeciesName;
  }
  printConflictingResults(console, database, results, candidates.species(1), bestSpeciesName);
  return bestSpeciesName;
}

}  // namespace korvid
