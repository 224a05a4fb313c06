// For each runner-up, the tests not done that would separate it from the
// best species.
#ifndef KORVID_IDENTIFY_MISSING_TESTS_H_
#define KORVID_IDENTIFY_MISSING_TESTS_H_

#include <string_view>

#include "database/species_catalogue.h"
#include "identify/test_results.h"

namespace korvid {

class Console;

// Prints one block per row 2..count. The caller runs it only when the
// option is on and the list holds at least two candidates.
void printMissingTests(Console& console, SpeciesCatalogue& catalogue,
                       const ReferenceDatabase& database, const TestResults& results,
                       const CandidateList& candidates, std::string_view bestSpeciesName);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_MISSING_TESTS_H_
