// The identification's report: the candidates with their scores, a pause,
// and the isolate's results that contradict the best species.
#ifndef KORVID_IDENTIFY_DIAGNOSIS_REPORT_H_
#define KORVID_IDENTIFY_DIAGNOSIS_REPORT_H_

#include <string>

#include "database/species_catalogue.h"
#include "identify/test_results.h"

namespace korvid {

class Console;

// Prints the report and returns the name of row 1, the best species (empty
// when the list is empty).
std::string printDiagnosis(Console& console, SpeciesCatalogue& catalogue,
                           const ReferenceDatabase& database, const TestResults& results,
                           const CandidateList& candidates);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_DIAGNOSIS_REPORT_H_
