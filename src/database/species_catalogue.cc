/*
 * Runs the console dialogues that list the species and show the reference values of a chosen one,
 * and looks up single names. The lists and the lookup share one path: openNameFile starts a fresh
 * reader, and readSpeciesName puts each name into lastSpeciesName_, which therefore changes with
 * every list and lookup. The probabilities dialogue goes from the list to a checked choice, a
 * lookup and the value table, and repeats from the choice until declined. Each phase sets its own
 * StatementLine, opening and reading separately, so the current line follows the step being done.
 */
#include "database/species_catalogue.h"

#include <cmath>
#include <optional>

#include "console/screen_output.h"
#include "database/field_reader.h"
#include "dialogue/keyboard.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

constexpr int kLinesPerPage = 20;

// Opens the loaded group's name file at the line of the opening statement.
DatabaseFieldReader& openNameFile(std::optional<DatabaseFieldReader>& reader,
                                  const ReferenceDatabase& database, int line,
                                  const std::function<void()>& betweenBlocks) {
  StatementLine statement(line);
  openLoadedFile(reader, database, LoadedFile::names, betweenBlocks);
  // The reference points into the caller's optional, so it holds only while that optional lives
  // and is not filled again.
  return *reader;
}

// Asks for a species number until the typed number rounds (a half to the
// even neighbour) to one of the listed species 1..N. A refused number is
// asked for again on a row of its own, as a line that is no number is.
int16_t readSpeciesChoice(Console& console, int16_t speciesCount) {
  StatementLine statement(line::speciesChoice);
  console.printText("*WHICH # DO YOU WANT*");
  for (;;) {
    // A typed 2.5 becomes 2 and 3.5 becomes 4; 0.5 becomes 0 and is refused, as is an empty line,
    // which converts to 0. The range is tested on the double, so a number too large for int16_t is
    // refused before the cast.
    double choice = std::nearbyint(static_cast<double>(readNumberLine(console, "")));
    if (choice >= 1 && choice <= speciesCount) return static_cast<int16_t>(choice);
    // Ends the row only if the cursor is not already at its start; otherwise a blank row would
    // come before the next "? ".
    if (console.cursorColumn() != 1) console.endLine();
  }
}

}  // namespace

void readSpeciesName(DatabaseFieldReader& names, std::string& into) {
  names.readStringField(into);
  if (into.size() > kLongestText) throw RunTimeError(ErrorCode::outOfStringSpace, names.fileName());
}

std::string SpeciesCatalogue::lookupSpeciesName(const ReferenceDatabase& database, int16_t n,
                                                LookupLines lines) {
  std::optional<DatabaseFieldReader> reader;
  DatabaseFieldReader& names = openNameFile(reader, database, lines.open, betweenBlocks_);
  StatementLine statement(lines.read);
  for (int i = 1; i <= n; ++i) readSpeciesName(names, lastSpeciesName_);
  names.close();
  // Returned as a copy, so later reads into the member do not change the caller's name.
  return lastSpeciesName_;
}

void SpeciesCatalogue::offerSpeciesList(Console& console, const ReferenceDatabase& database) {
  int16_t speciesCount = database.speciesCount();
  {
    StatementLine statement(line::speciesList);
    console.endLine();
    // Only Y or y counts as yes: the answer's code is combined with 32, which turns 89 into 121.
    if (!askYesNo(console, {"*WOULD YOU LIKE A LIST OF", speciesCount, "SPECIES IN DATA BASE*? "},
                  true)) {
      return;
    }
    console.endLine();
  }
  std::optional<DatabaseFieldReader> reader;
  DatabaseFieldReader& names =
      openNameFile(reader, database, kSpeciesListLines.open, betweenBlocks_);
  for (int k = 1; k <= speciesCount; ++k) {
    {
      StatementLine statement(kSpeciesListLines.read);
      readSpeciesName(names, lastSpeciesName_);
    }
    // Name 20 has already been read and waits in lastSpeciesName_ during the pause. The first page
    // thus shows 19 species and each full page after it 20.
    if (k % kLinesPerPage == 0) {  // before the 20th, 40th, ... line
      StatementLine statement(line::speciesListPause);
      console.printText("HIT ANY KEY CONTINUE...", Separator::endOfLine);
      waitForKey(console);
    }
    StatementLine statement(line::speciesListPrint);
    console.printInteger(static_cast<int16_t>(k));
    console.printSpaces(2);
    console.printText(lastSpeciesName_, Separator::endOfLine);
  }
  names.close();
}

void SpeciesCatalogue::offerSpeciesProbabilities(Console& console,
                                                 const ReferenceDatabase& database) {
  int16_t speciesCount = database.speciesCount();
  {
    StatementLine statement(line::probabilities);
    console.endLine();
    if (!askYesNo(console, "*WOULD YOU LIKE PROBABILITIES FOR ONE OF THE STRAINS*?", true)) return;
  }
  {
    StatementLine statement(line::choiceHeading);
    console.endLine();
    console.printText("*LISTED BELOW ARE ALL");
    console.printInteger(speciesCount);
    console.printText("SPECIES BY #(CHOOSE YOUR #)*", Separator::endOfLine);
  }
  {
    // The block ends this reader's life before the choice loop, where each lookup opens a reader
    // of its own from the start of the file.
    std::optional<DatabaseFieldReader> reader;
    DatabaseFieldReader& names =
        openNameFile(reader, database, kChoiceListLines.open, betweenBlocks_);
    for (int i = 1; i <= speciesCount; ++i) {
      {
        StatementLine statement(kChoiceListLines.read);
        readSpeciesName(names, lastSpeciesName_);
      }
      {
        StatementLine statement(line::choiceListPrint);
        console.printInteger(static_cast<int16_t>(i));
        console.printText("-->");
        console.printText(lastSpeciesName_, Separator::endOfLine);
      }
      // With 40 species the second pause follows the last line, just before the number is asked
      // for.
      if (i % kLinesPerPage == 0) {  // after the 20th, 40th, ... line
        StatementLine statement(line::choiceListPause);
        console.printText("ANY KEY TO CONTINUE...", Separator::endOfLine);
        readKeyAnswer(console);
      }
    }
    names.close();
  }
  for (;;) {
    // The choice lies in 1..N, so the lookup reads at least one name and the matrix row below
    // belongs to a listed species.
    int16_t species = readSpeciesChoice(console, speciesCount);
    std::string name = lookupSpeciesName(database, species, kChosenSpeciesLookup);
    {
      StatementLine statement(line::referenceValues);
      console.endLine();
      console.printText(name, Separator::endOfLine);
      for (int test = 1; test <= database.testCount(); ++test) {
        console.printSpaces(1);
        console.printText(database.testName(test));
        console.printSpaces(1);
        // Turns the stored percentage into a fraction: 87 is passed on as 0.87.
        console.printUsing("#.###",
                           {static_cast<float>(database.percent.at(species, test)) / 100.0f});
      }
    }
    StatementLine statement(line::anotherChoice);
    // No line end is written after this question, so on yes the next request for a number follows
    // it directly.
    if (!askYesNo(console, "*ANOTHER #?", false)) return;
  }
}

}  // namespace korvid
