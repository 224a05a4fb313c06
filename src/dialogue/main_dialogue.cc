/*
 * Runs the identification dialogue as a state machine: runDialogue loops over one switch, and each
 * step works on a shared RunState and names the step that follows. Choosing a group leads to
 * loading its database and asking the options; each isolate then goes through strain, result
 * entry, identification and completion, and the run returns to the strain question or to the group
 * choice, or ends. runProgram sets up the console and printer echo around that loop and turns
 * fatal errors, breaks and lost output into an exit status, with failureCause naming the file or
 * device behind a fatal error.
 */
#include "dialogue/main_dialogue.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

#include "console/hardcopy.h"
#include "console/program_lines.h"
#include "console/screen_output.h"
#include "database/reference_database.h"
#include "database/species_catalogue.h"
#include "dialogue/keyboard.h"
#include "dialogue/screens.h"
#include "identify/diagnosis_report.h"
#include "identify/missing_tests.h"
#include "identify/result_entry.h"
#include "identify/scoring.h"
#include "platform/visible_text.h"

namespace korvid {
namespace {

// The steps of the run, each one switch case of runDialogue.
enum class DialogueState {
  titleScreen,
  runStart,
  groupChoice,
  databaseLoad,
  speciesListOffer,
  optionQuestions,
  strainQuestion,
  resultEntry,
  identification,
  completion,
  anotherIsolateQuestion,
  nextIsolate,
  runEnd,
};

// Asked after each load and kept for the isolates that follow: answering yes to the same group
// returns to the strain question, past the option questions.
struct GroupOptions {
  bool evaluateMissingTests = false;
  EntryMode entryMode = EntryMode::promptedEntry;
};

// Everything the run keeps from one step to the next.
struct RunState {
  // Null until chooseGroup accepts a key; the load dereferences it, so no path may reach
  // databaseLoad without passing groupChoice first. It points at a row that the run state does not
  // own.
  const GroupRow* group = nullptr;
  ReferenceDatabase database;
  GroupOptions options;
  std::string strainLabel;
  TestResults results;
  CandidateList candidates;
  std::string bestSpeciesName;
  SpeciesCatalogue catalogue;
};

// Centuries count only when divisible by 400: 1900 is no leap year, 2000 is one, and so is 2024.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since month - 1 indexes the table directly.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// A refused key leaves run.group as it was and returns groupChoice, so the main loop asks the
// whole question again.
DialogueState chooseGroup(Console& console, RunState& run) {
  StatementLine at(line::groupPrompt);
  console.endLine();
  console.printText("*ENTER TYPE OF ORGANISM:  1) Streptomyces, 2) Mycobacterium,",
                    Separator::endOfLine);
  console.printText("3) Coryneform (animal isolate), 4) Coryneform (plant isolate)");
  StatementLine key(line::groupKey);
  std::string answer = readKeyAnswer(console);
  // Indexing needs no length check because readKeyAnswer never returns an empty string; a key
  // without a character starts with code 0 and is refused as below '1'.
  if (answer[0] < '1' || answer[0] > '4') {
    console.printText("*PLEASE ENTER A NUMBER FROM 1-4", Separator::endOfLine);
    return DialogueState::groupChoice;
  }
  run.group = &selectGroupRow(answer[0] - '0');
  return DialogueState::databaseLoad;
}

void closingLine(Console& console, Clock& clock) {
  DateAndTime now = formatDateAndTime(clock.now());
  console.endLine();
  console.printSpaces(25);
  console.printText("PERFORMED ON ");
  console.printText(now.date, Separator::nextZone);
  console.printText(now.time, Separator::endOfLine);
}

}  // namespace

// Works on a copy and carries upward only as far as a unit wraps: 12-31-2023 23:59:59 with 50
// hundredths becomes 01-01-2024 00:00:00.
DateAndTime formatDateAndTime(const ClockReading& reading) {
  ClockReading r = reading;
  if (r.hundredths >= 50 && ++r.second == 60) {
    r.second = 0;
    if (++r.minute == 60) {
      r.minute = 0;
      if (++r.hour == 24) {
        r.hour = 0;
        // Compared before the month changes, so the length is that of the ending month: after 28
        // February comes the 29th in 2024 but 1 March in 2023.
        if (++r.day > daysInMonth(r.year, r.month)) {
          r.day = 1;
          if (++r.month > 12) r.month = 1, ++r.year;
        }
      }
    }
  }
  char year[8];
  std::snprintf(year, sizeof year, "%04d", r.year % 10000);
  return DateAndTime{twoDigits(r.month) + "-" + twoDigits(r.day) + "-" + year,
                     twoDigits(r.hour) + ":" + twoDigits(r.minute) + ":" + twoDigits(r.second)};
}

void runDialogue(Console& console, Machine& machine) {
  auto run = std::make_unique<RunState>();
  run->catalogue = SpeciesCatalogue([&console] { console.checkKeyboard(); });
  DialogueState state = DialogueState::titleScreen;
  for (;;) {
    switch (state) {
      case DialogueState::titleScreen: {
        StatementLine at(line::title);
        showTitleScreen(console);
        state = DialogueState::runStart;
        break;
      }
      case DialogueState::runStart: {
        StatementLine at(line::runStart);
        offerHardcopy(console, machine.printer);
        console.endLine();
        if (askYesNo(console, "*INSTRUCTIONS IN THE USE OF THIS SYSTEM*? ", true))
          showInstructions(console);
        state = DialogueState::groupChoice;
        break;
      }
      case DialogueState::groupChoice: state = chooseGroup(console, *run); break;
      case DialogueState::databaseLoad: {
        StatementLine at(line::databaseLoad);
        // An import may have begun while the run went on: files it left
        // partly old and partly new must not be read as one group.
        machine.data.refuseUnfinishedImport();
        loadReferenceDatabase(console, machine.data, *run->group, run->database);
        // The check is repeated because an import may start after the first one passed, while the
        // files are being read.
        machine.data.refuseUnfinishedImport();
        state = DialogueState::speciesListOffer;
        break;
      }
      case DialogueState::speciesListOffer: {
        StatementLine at(line::speciesList);
        run->catalogue.offerSpeciesList(console, run->database);
        state = DialogueState::optionQuestions;
        break;
      }
      case DialogueState::optionQuestions: {
        StatementLine at(line::options);
        console.endLine();
        run->options.evaluateMissingTests =
            askYesNo(console, "*WOULD YOU LIKE AN EVALUATION OF YOUR MISSING TESTS*? ", true);
        console.endLine();
        run->options.entryMode = askYesNo(console, "*DO YOU WISH TESTS PRINTED VERTICALLY*? ", true)
                                     ? EntryMode::columnEntry
                                     : EntryMode::promptedEntry;
        state = DialogueState::strainQuestion;
        break;
      }
      case DialogueState::strainQuestion: {
        StatementLine at(line::strain);
        console.endLine();
        console.printText("*WHAT IS YOUR STRAIN NUMBER* ");
        run->strainLabel = readTextLine(console, "");
        state = DialogueState::resultEntry;
        break;
      }
      case DialogueState::resultEntry: {
        StatementLine at(line::resultEntry);
        enterTestResults(console, run->database, run->options.entryMode, run->results);
        state = DialogueState::identification;
        break;
      }
      case DialogueState::identification: {
        StatementLine at(line::identification);
        // Scoring must come first: it fills the candidate list that both reports below take.
        scoreSpecies(run->database, run->results, run->candidates);
        run->bestSpeciesName =
            printDiagnosis(console, run->catalogue, run->database, run->results, run->candidates);
        // A yes to the option is not enough: with no candidate or a single one the evaluation is
        // left out.
        if (run->options.evaluateMissingTests && run->candidates.count >= 2)
          printMissingTests(console, run->catalogue, run->database, run->results, run->candidates,
                            run->bestSpeciesName);
        state = DialogueState::completion;
        break;
      }
      case DialogueState::completion: {
        StatementLine at(line::completion);
        console.endLine();
        console.printText("*COMPUTER ANALYSIS COMPLETED FOR STRAIN # ");
        console.printText(run->strainLabel, Separator::endOfLine);
        StatementLine probabilities(line::probabilities);
        run->catalogue.offerSpeciesProbabilities(console, run->database);
        state = DialogueState::anotherIsolateQuestion;
        break;
      }
      case DialogueState::anotherIsolateQuestion: {
        StatementLine at(line::anotherIsolate);
        console.endLine();
        state = askYesNo(console, "*ANOTHER ISOLATE IDENTIFICATION*?", false)
                    ? DialogueState::nextIsolate
                    : DialogueState::runEnd;
        break;
      }
      case DialogueState::nextIsolate: {
        StatementLine at(line::nextIsolate);
        console.printText(std::string(65, '*'), Separator::endOfLine);
        console.endLine();
        offerHardcopy(console, machine.printer);
        console.endLine();
        state = askYesNo(console, "*SAME MICROBIAL GROUP*?", true) ? DialogueState::strainQuestion
                                                                   : DialogueState::groupChoice;
        break;
      }
      case DialogueState::runEnd: {
        StatementLine at(line::runEnd);
        closingLine(console, machine.clock);
        return;
      }
    }
  }
}

RunEnd runProgram(Machine& machine) {
  Console console(machine.display, machine.keys);
  PrinterEcho echo(machine.printer);
  console.setEchoSink(&echo);
  // A printer that takes no data is waited for with the keyboard looked at,
  // as the load does; the console lives only as long as the run.
  machine.printer.setWaitAction([&console] { console.checkKeyboard(); });
  // The port outlives this function, while its wait action refers to the local console. Declared
  // after the console, the guard is destroyed before it, and so clears the action both on a return
  // and when an exception such as UnfinishedImport passes through.
  struct WaitActionReset {
    PrinterPort& printer;
    ~WaitActionReset() { printer.setWaitAction({}); }
  } waitActionReset{machine.printer};
  RunEnd end;
  try {
    // Two levels are needed because a handler's throw is not seen by the other handlers of the
    // same try: the inner one turns bad_alloc into a RunTimeError, which the outer one reports
    // like any other.
    try {
      runDialogue(console, machine);
    } catch (const std::bad_alloc&) {
      throw RunTimeError(ErrorCode::outOfMemory);
    }
  } catch (const RunTimeError& error) {
    end.status = fatalError(console, machine.facts, error);
    end.cause = failureCause(error, machine.data);
  } catch (const BreakRequest&) {
    end.status = reportBreak(console, machine.facts);
  } catch (const OutputLost&) {
    return {kExitFatalError, {}};
  }
  machine.display.flush();
  return end;
}

// A device takes precedence over a file, and an error with neither gives an empty line. For a
// file, the directory is searched again to tell a missing name from one that is there but failed.
std::string failureCause(const RunTimeError& error, const DataDirectory& data) {
  std::string message(errorMessage(error.code()));
  if (!error.device().empty())
    return "korvid: " + message + ": printer " + visiblePath(error.device());
  if (error.file().empty()) return {};
  std::optional<std::filesystem::path> found = data.find(error.file());
  if (!found) {
    // A current directory removed under the program has no path to name.
    std::string directory =
        data.path().empty() ? "the current directory" : visiblePath(data.path());
    return "korvid: " + message + ": no " + error.file() + ", in any case, in " + directory;
  }
  // The name was found just above, so this code cannot mean here that the file is absent.
  if (error.code() == ErrorCode::fileNotFound)
    return "korvid: " + message + ": " + visiblePath(*found) +
           " is not a regular file that can be read";
  return "korvid: " + message + ": " + visiblePath(*found);
}

}  // namespace korvid
