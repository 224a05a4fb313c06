// Entry of the isolate's result in every test of the loaded group.
#ifndef KORVID_IDENTIFY_RESULT_ENTRY_H_
#define KORVID_IDENTIFY_RESULT_ENTRY_H_

#include "database/reference_database.h"
#include "identify/test_results.h"

namespace korvid {

class Console;

// promptedEntry: one test name and "? " per line; columnEntry: the names as
// column heads and all results typed in one line beneath them.
enum class EntryMode { promptedEntry, columnEntry };

// Fills results 1..T; returns only when every one is '+', '-' or '0'.
void enterTestResults(Console& console, const ReferenceDatabase& database, EntryMode mode,
                      TestResults& results);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_RESULT_ENTRY_H_
