/*
 * Walks the candidate list below its first row and pairs each runner-up with the best species,
 * printing a heading and then the separating tests whose result is still "0".
 */
#include "identify/missing_tests.h"

#include <cstdlib>
#include <string>

#include "console/screen_output.h"
#include "identify/identification_rules.h"
#include "identify/report_lines.h"

namespace korvid {

void printMissingTests(Console& console, SpeciesCatalogue& catalogue,
                       const ReferenceDatabase& database, const TestResults& results,
                       const CandidateList& candidates, std::string_view bestSpeciesName) {
  const int best = candidates.species(1);
  for (int row = 2; row <= candidates.count; ++row) {
    const int16_t runnerUp = candidates.species(row);
    console.endLine();
    console.printText("*SIGNIFICANT TESTS NOT DONE TO DIFFERENTIATE ");
    console.printText(bestSpeciesName);
    console.printSpaces(1);
    std::string runnerUpName = catalogue.lookupSpeciesName(database, runnerUp, kMissingTestLookup);
    console.printText("FROM ");
    console.printText(runnerUpName);
    console.printText("*", Separator::endOfLine);

    // Counts printed lines, not separating tests, so NONE also appears when every separating test
    // has already been done.
    int lines = 0;
    for (const SeparatingTest& separating :
         separatingTests(database.percentView(), best, runnerUp)) {
      if (isDone(results.at(separating.test))) continue;
      // The sign is the result the best species shows more often.
      const int difference = separating.difference;
      // With 95 for the best species and 15 for the runner-up the difference is 80, printed as 8.0
      // with '+'; 5 against 85 gives -80, printed as 8.0 with '-'.
      printTestValueLine(console, database.testName(separating.test),
                         static_cast<float>(std::abs(difference)) / 10.0f,
                         difference > 0 ? '+' : '-');
      ++lines;
    }
    if (lines == 0) printNoneLine(console);
  }
}

}  // namespace korvid
