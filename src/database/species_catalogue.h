// Species are known by their number, their place in the group's name file.
// Names are never held: every use reads the name file again from its start,
// the file the load opened (held open since, so that an import meanwhile
// changes nothing in the session's names).
#ifndef KORVID_DATABASE_SPECIES_CATALOGUE_H_
#define KORVID_DATABASE_SPECIES_CATALOGUE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "console/program_lines.h"
#include "database/reference_database.h"

namespace korvid {

class Console;
class DatabaseFieldReader;

// The next species name of a name file; one longer than a text can be is
// "Out of string space" (the reader stops just past the longest). Every
// reading of a species name goes through it.
void readSpeciesName(DatabaseFieldReader& names, std::string& into);

class SpeciesCatalogue {
 public:
  // `betweenBlocks`, when given, is called before every block of the name
  // file is read (the program looks at the keyboard there, so that a break
  // acts during a long read).
  explicit SpeciesCatalogue(std::function<void()> betweenBlocks = {})
      : betweenBlocks_(std::move(betweenBlocks)) {}

  // The name of species n: reads the first n names of the loaded group's
  // name file (each into lastSpeciesName) and yields the last one read. For
  // n below 1 nothing is read and lastSpeciesName is yielded unchanged.
  std::string lookupSpeciesName(const ReferenceDatabase& database, int16_t n, LookupLines lines);

  // "*WOULD YOU LIKE A LIST OF <N> SPECIES IN DATA BASE*? " and, on yes,
  // the numbered list with a pause before every 20th line.
  void offerSpeciesList(Console& console, const ReferenceDatabase& database);

  // "*WOULD YOU LIKE PROBABILITIES FOR ONE OF THE STRAINS*?" and, on yes,
  // the numbered list, then the reference values of chosen species until the
  // user declines "*ANOTHER #?". A typed number is rounded half to even; one
  // outside 1..N is asked for again with "? " at the start of a row.
  void offerSpeciesProbabilities(Console& console, const ReferenceDatabase& database);

 private:
  std::function<void()> betweenBlocks_;
  std::string lastSpeciesName_;
};

}  // namespace korvid

#endif  // KORVID_DATABASE_SPECIES_CATALOGUE_H_
