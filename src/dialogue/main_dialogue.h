// The run: title, hardcopy and instructions offers, then a loop over
// isolates inside a loop over organism groups, and the closing date line.
#ifndef KORVID_DIALOGUE_MAIN_DIALOGUE_H_
#define KORVID_DIALOGUE_MAIN_DIALOGUE_H_

#include <string>

#include "console/fatal_error.h"
#include "database/data_directory.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/key_source.h"
#include "platform/printer_port.h"

namespace korvid {

class Console;

// Everything the run needs from the machine.
struct Machine {
  Display& display;
  KeySource& keys;
  PrinterPort& printer;
  Clock& clock;
  DataDirectory data;
  ProcessFacts facts;
};

// The dialogue from the title to the closing line. Leaves only by returning
// (a normal end) or by RunTimeError, BreakRequest, OutputLost or, when a
// group is loaded before or after an import that did not finish,
// UnfinishedImport.
void runDialogue(Console& console, Machine& machine);

// How a run ended: its exit status and, after a fatal error that a file or
// device caused, the line that names it (failureCause), which the caller
// writes on standard error once the terminal is given back. The screen and
// the transcript show only the program's report.
struct RunEnd {
  int status = kExitNormal;
  std::string cause;
};

// Runs the dialogue on the machine and reports how it ended: a fatal error
// or a break is reported with its exit sequence; output that cannot be
// written ends the run at once (kExitFatalError, nothing more shown).
// UnfinishedImport is left to the caller, to be reported once the terminal
// is given back.
RunEnd runProgram(Machine& machine);

// "korvid: ..." naming the data base file (found in `data`, or looked for
// there in vain) or the printer that caused `error`; empty when neither did.
std::string failureCause(const RunTimeError& error, const DataDirectory& data);

// "MM-DD-YYYY" and "HH:MM:SS" of a clock reading, the seconds rounded to the
// nearest whole second with the carry into minutes, hours and the date.
struct DateAndTime {
  std::string date;
  std::string time;
};
DateAndTime formatDateAndTime(const ClockReading& reading);

}  // namespace korvid

#endif  // KORVID_DIALOGUE_MAIN_DIALOGUE_H_
