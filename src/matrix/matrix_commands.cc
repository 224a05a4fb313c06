// The tool's command line: the commands, their arguments and their help.
#include "matrix/matrix_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <new>

#include "matrix/counts_file.h"
#include "matrix/group_files.h"
#include "matrix/matrix_file.h"
#include "platform/visible_text.h"

namespace korvid {
namespace {

// The groups as the group table lists them.
std::string groupsHelp() {
  // Put together at each call because groupListing() supplies the lines for the groups; the other
  // help texts are constants.
  return "GROUP is the organism group, by number or by the start of its file names:\n" +
         groupListing() +
         "DIR is the directory of the data base files; it defaults to the current\n"
         "directory.\n";
}

// After "--matrix FILE.csv stands in place of " and what it replaces.
constexpr std::string_view kMatrixFileHelp =
    ": a laboratory's own matrix\n"
    "laid out as export writes a group's (a header row, \"species\" and the test\n"
    "names, then one row per species, its name and per test a whole number from\n"
    "0 to 100, or ? where not known, which is scored as 50), of any size up to\n"
    "5000 species and 150 tests, refused as import refuses a file, each fault\n"
    "with its row and column (exit status 2). It is scored with korvid's own\n"
    "arithmetic: for a matrix of a group's size the figures are those of the\n"
    "group's data base holding it.\n";

// The closing example follows from build's rounding: of 3 strains, 0, 1, 2 or 3 positive give 0,
// 33, 67 and 100, and the ends are written as 1 and 99. The 5 is written out here while the
// check's message takes its limit from kFewStrains, so the two have to be kept in step by hand.
constexpr std::string_view kCountsFileHelp =
    "--counts FILE, beside --matrix FILE.csv, is the file that build --counts\n"
    "wrote with the matrix: per species and test the strains positive and the\n"
    "strains tested (CSV: species, test, positive, tested). Each species and\n"
    "test of the matrix must have exactly one row, positive and tested whole\n"
    "numbers, positive at most tested, and each value of the matrix must be the\n"
    "one build makes of its counts (? exactly where no strain was tested);\n"
    "every fault is given with its row and column. A value resting on fewer\n"
    "than 5 strains tested is pointed out: so few strains give a percentage\n"
    "only a few values (of 3 strains, 1, 33, 67 or 99).\n";

// Shown by `help`, `--help` and `-h`, with groupsHelp() after it. The list of commands is plain
// text, not made from kCommands: a command added to the table has to be added here as well.
constexpr std::string_view kToolHelp =
    "Usage: korvid-matrix COMMAND [ARGUMENT...]\n"
    "\n"
    "The companion tool of korvid, for a laboratory's own data base and for\n"
    "batch identification. It reads the data base files with korvid's own\n"
    "reader and scores with korvid's own arithmetic: every figure it prints is\n"
    "the one korvid would show.\n"
    "\n"
    "Commands:\n"
    "  export GROUP [DIR]           the group's data base as CSV on standard output\n"
    "  import GROUP FILE.csv [DIR]  the group's three data base files from a CSV file\n"
    "  check [DIR]                  check all twelve data base files\n"
    "  evaluate GROUP [DIR]         identify each species' median pattern, find the\n"
    "                               species that no test separates\n"
    "  identify GROUP [DIR]         identify the isolates of a CSV file on standard\n"
    "                               input; the candidates as CSV on standard output\n"
    "  plot GROUP [DIR] [-o FILE]   a picture of the group's matrix as SVG\n"
    "  build STRAINS.csv            a matrix built from a laboratory's strain records\n"
    "  validate STRAINS.csv         how well a matrix identifies the strains\n"
    "  evaluate, identify and plot take --matrix FILE.csv in place of GROUP [DIR]:\n"
    "                               a laboratory's own matrix of any size; check\n"
    "                               takes it in place of DIR; check, evaluate and\n"
    "                               plot take --counts FILE beside it, the counts\n"
    "                               build wrote with it\n"
    "  help [COMMAND]               this text, or the help of a command\n"
    "\n"
    "Options: --help (-h) this text; --version the version.\n"
    "\n"
    "`korvid-matrix COMMAND --help` describes a command.\n"
    "\n"
    "Exit status: 0 success; 1 the command's findings (see its help); 2 the\n"
    "command could not run (wrong arguments, unreadable data base or input), or\n"
    "its output could not be written, or memory ran out.\n";

// `help` is no entry of kCommands, so findCommand does not know it; runCommandLine prints this
// text for it before it looks in the table.
constexpr std::string_view kHelpHelp =
    "Usage: korvid-matrix help [COMMAND]\n"
    "\n"
    "Prints the tool's help, or the help of COMMAND (as `korvid-matrix COMMAND\n"
    "--help` does), on standard output.\n";

// One row of the command table. runCommandLine takes the permitted options and the operand counts
// from it, and printCommandHelp the usage line and the help.
struct Command {
  std::string_view name;
  // More than text for the usage line: printCommandHelp searches it for "--matrix", "--counts",
  // "GROUP" and "DIR" to choose the sections it adds, and replacedByMatrix cuts it at " |
  // --matrix". Rewording it can change the help in those places.
  std::string_view arguments;
  // Options and their values are not counted. The limits hold for a run on a data base directory;
  // with --matrix no operand is allowed, and build and validate are tested for exactly one on
  // their own.
  std::size_t fewest;  // operands
  // Also fixes where DIR stands: it is taken to be the last operand, at index most - 1.
  std::size_t most;
  std::string_view help;
  // Its options, each taking a value ("--accept 0.99" or "--accept=0.99").
  std::array<std::string_view, 6> options = {};
};

// The table decides which names and options are accepted, but not what runs: runCommandLine
// compares the names itself, and a command that it has no branch for would end up in its last
// line, as identify. validate fills all six places for options, so another one there needs a
// larger array in Command.
constexpr Command kCommands[] = {
    {"export", "GROUP [DIR]", 1, 2,
     "Writes the group's data base to standard output as CSV (RFC 4180, UTF-8,\n"
     "CR LF line ends): a header row, \"species\" and the test names, then one row\n"
     "per species, its name and its percentages, in the order of the files. A\n"
     "name that a spreadsheet would take for a formula (beginning with =, +, -\n"
     "or @) is written after an apostrophe, which import takes off again. Where\n"
     "the group's evidence file (SMYEVID.TSV for group 1) lies beside the files\n"
     "and describes them, a value it says is not known is written ?, which\n"
     "import reads as 50, and a 50 it codes v (variable) is written 50; without\n"
     "one every 50 is written 50.\n"
     "\n"
     "Exit status: 0 written; 2 the data base files could not be read (the\n"
     "message is korvid's own error report and the file).\n"},
    {"import", "GROUP FILE.csv [DIR]", 2, 3,
     "Writes the group's three data base files (names, tests, matrix) in DIR from\n"
     "a CSV file laid out as export writes it: a header row, \"species\" and the\n"
     "test names, then one row per species with its name and one whole number\n"
     "from 0 to 100 per test. The files get CR LF line ends; names holding a\n"
     "comma or a blank at either end are put between double quotes.\n"
     "\n"
     "The file is refused, and nothing written, when its count of species rows or\n"
     "of tests differs from the group's, when a value is not a whole number from\n"
     "0 to 100, or when a name is empty, repeated, longer than 255 characters, or\n"
     "holds a double quote, a control character or a character that code page\n"
     "437 lacks. Each fault is given with its row and column. Values 0 and 100\n"
     "are written with a warning: a \"+\" result against 0, or a \"-\" result\n"
     "against 100, ends an identification with \"Illegal function call\".\n"
     "\n"
     "Each file is written under a temporary name; when all three are written, a\n"
     "record of them (.korvid-import) is put in DIR, the temporaries are renamed\n"
     "over the old files and the record removed. An import stopped after its\n"
     "record is finished by the next import or check; until then korvid does\n"
     "not start. Data base file names that stand for anything but a regular file\n"
     "(or a link to one) are refused before anything is written.\n"
     "\n"
     "Exit status: 0 written (warnings or not); 1 refused, nothing written; 2 the\n"
     "CSV file could not be read or a data base file could not be written.\n"},
    {"build",
     "STRAINS.csv [--counts FILE]",
     1,
     1,
     "Builds a matrix from a laboratory's strain records and writes it on\n"
     "standard output as a matrix CSV, as export writes a group's. STRAINS.csv has\n"
     "a header row, \"strain\", \"species\" and the test names, then one row per\n"
     "strain: its designation, its species' name and its results, +, - or 0 (not\n"
     "done), one column per test or one column of as many characters as there are\n"
     "tests. Each species, in the order of first appearance, gets per test the\n"
     "percentage of its strains tested that were positive, rounded to a whole\n"
     "number, 0 written as 1 and 100 as 99 (a logarithm of 0 would end every\n"
     "identification that meets it); a test in which no strain of the species was\n"
     "tested gets ? (not known, scored as 50).\n"
     "\n"
     "The file is refused, and nothing written, for any fault, each given with its\n"
     "row and column: a malformed row, a results column of the wrong length, an\n"
     "empty or repeated strain designation, a species or test name that cannot go\n"
     "into a data base file, or names that differ only in case or in blanks at\n"
     "their ends.\n"
     "\n"
     "  --counts FILE  also write, per species and test, the strains positive and\n"
     "                 the strains tested (CSV: species, test, positive, tested);\n"
     "                 never over STRAINS.csv, by any name, which is refused\n"
     "\n"
     "Exit status: 0 built; 1 the file was refused; 2 it could not be read, or\n"
     "FILE could not be written.\n",
     {"--counts"}},
    {"check",
     "[DIR] | --matrix FILE.csv [--counts FILE]",
     0,
     1,
     "Reads all twelve data base files exactly as korvid reads them and reports\n"
     "per group: how many names and values were read, errors (a missing file, a\n"
     "failing load as korvid reports it, after the file, its line and the species\n"
     "and test at which the load stopped, a name file with too few names, a value\n"
     "outside 1..99, named with its line and text, which ends some identification\n"
     "with \"Illegal function call\"), warnings (empty or repeated names, a\n"
     "species name of 50 or more characters, which pushes the score of a\n"
     "diagnosis to the next row), and notes (fields after the last one the group\n"
     "reads, which are never read).\n"
     "First it finishes an import that was interrupted after writing its files\n"
     "and removes the temporary files of imports that stopped before.\n"
     "\n"
     "\n"
     "With --matrix FILE.csv it checks a laboratory's matrix file in place of the\n"
     "data base files: read as --matrix reads it, each fault and warning with its\n"
     "row and column, which the other commands refuse the file for (exit status\n"
     "2) and check reports as findings; a value 0 or 100 (a warning there) means\n"
     "that the matrix cannot serve every identification. With --counts FILE it\n"
     "also holds the counts behind the values against the matrix (see below).\n"
     "\n"
     "Exit status: 0 the data base (or the matrix) can serve every identification\n"
     "of every group, and the counts describe the matrix; 1 it cannot (an error\n"
     "was reported), or the counts do not; 2 wrong arguments, a file that cannot\n"
     "be read, or an interrupted import that could not be finished.\n",
     {"--matrix", "--counts"}},
    {"evaluate",
     "GROUP [DIR] | --matrix FILE.csv [--counts FILE] [--accept LEVEL] [--max-deviate VALUE]",
     1,
     2,
     "Measures the group's matrix as identification practice does. Each species'\n"
     "median pattern (+ in the tests where its percentage is 50 or more, -\n"
     "elsewhere) is identified as an isolate would be; the report lists each\n"
     "pattern with the species' own score and rank (a rank shared by equal scores\n"
     "marked =) and the verdict on its identification, as identify gives it. A\n"
     "pattern identifies its species when the species is ranked first alone (a\n"
     "tie separates nothing), and acceptably when the verdict is \"acceptable\";\n"
     "both counts are printed. Then the species whose pattern is not ranked\n"
     "first alone, and the pairs of species that no test separates by more than\n"
     "60 points.\n"
     "\n"
     "Then each test's separation value, best first: the mean difference of its\n"
     "percentages over all pairs of species, and the count of pairs it separates\n"
     "by more than 60 points; and for each species its values not known, its\n"
     "nearest neighbour and the tests that separate the two by more than 60\n"
     "points. The values not known are those the group's evidence file, when it\n"
     "lies beside the files and describes them, says are not known (a 50 it\n"
     "codes v is variable); without one every 50; of --matrix FILE.csv the\n"
     "cells ?. The heading says which.\n"
     "\n"
     "With --counts FILE, last, what the values rest on: for each species the\n"
     "strains (the most tested in any one of its tests) and its values resting\n"
     "on fewer than 5 strains tested, and a line over all. They do not change\n"
     "the exit status.\n"
     "\n"
     "  --accept LEVEL       the score of an acceptable identification, above 0\n"
     "                       and at most 1 (default 0.999)\n"
     "  --max-deviate VALUE  the largest standard deviate of an acceptable\n"
     "                       identification, 0 or more (default 3)\n"
     "\n"
     "Exit status: 0 every species' pattern identifies it acceptably and every\n"
     "pair is separated; 1 otherwise; 2 the data base could not be read or holds\n"
     "values outside 0..100, or FILE.csv or the counts were refused.\n",
     {"--matrix", "--counts", "--accept", "--max-deviate"}},
    {"identify",
     "GROUP [DIR] | --matrix FILE.csv [--accept LEVEL] [--max-deviate VALUE] [--jobs N]"
     " < isolates.csv",
     1,
     2,
     "Identifies a batch of isolates read as CSV from standard input. Each row\n"
     "holds a designation and the isolate's result in every test of the group,\n"
     "+, - or 0 (not done): one column per test, or one column of as many\n"
     "characters as the group has tests, in test order. The first row may be a\n"
     "header whose columns after the first are the group's test names (export's\n"
     "header row); empty lines are passed over.\n"
     "\n"
     "Standard output is CSV with a header row: designation, rank, species number,\n"
     "species, score (three decimals) and, in the row of rank 1, the tests whose\n"
     "results contradict the best species, each as its name, the species'\n"
     "percentage / 100 and the result, as korvid lists them (\"Nitrate red 0.900 -;\n"
     "Urease 0.010 +\"). The candidates are those korvid lists, best first: every\n"
     "species scoring 0.010 or more. An isolate without any candidate gets one row\n"
     "with its designation alone. Designations and names that a spreadsheet would\n"
     "take for a formula are written after an apostrophe, as export writes them.\n"
     "\n"
     "Then, for each candidate, how typical the isolate is of it: the modal\n"
     "likelihood fraction, the taxonomic distance and its standard deviate; in\n"
     "the row of rank 1 the verdict, \"acceptable\" (score at least LEVEL and\n"
     "deviate at most VALUE), \"atypical\" (the score only) or \"not identified\",\n"
     "and for an isolate not identified the tests to do next, at most five, each\n"
     "with the expected change of the scores its result would make.\n"
     "\n"
     "  --accept LEVEL       the score of an acceptable identification, above 0\n"
     "                       and at most 1 (default 0.999)\n"
     "  --max-deviate VALUE  the largest standard deviate of an acceptable\n"
     "                       identification, 0 or more (default 3)\n"
     "  --jobs N             identify blocks of rows on N threads at once, 1 to\n"
     "                       256 (default the cores the tool may use); the\n"
     "                       output is that of --jobs 1, in input order\n"
     "\n"
     "A malformed row, or one whose identification ends in a run-time error, is\n"
     "reported on standard error with its line number and skipped, in input\n"
     "order. Where the input pauses, the rows read are answered and flushed\n"
     "without waiting for more input.\n"
     "When standard error is a terminal (and standard output is not) and the run\n"
     "has taken longer than a second, the terminal shows the rows done and the\n"
     "rows per second on one line.\n"
     "\n"
     "Exit status: 0 every row identified; 1 a row was skipped; 2 the data base\n"
     "could not be read or holds values outside 0..100.\n",
     {"--accept", "--max-deviate", "--matrix", "--jobs"}},
    {"validate",
     "STRAINS.csv [--matrix FILE.csv] [--csv] [--svg FILE] [--accept LEVEL] [--max-deviate VALUE]"
     " [--jobs N]",
     1,
     1,
     "Identifies each strain of STRAINS.csv (as build reads it) as an isolate and\n"
     "reports how well the matrix identifies them: against the matrix built from\n"
     "the same strains, by leave-one-out (each strain against the matrix with its\n"
     "own species' row built without it; a species of a single strain cannot be\n"
     "tested so) and by resubstitution (against the matrix built from all); or,\n"
     "with --matrix, against a matrix built elsewhere, whose species must include\n"
     "the strains' and whose tests must be the header's.\n"
     "\n"
     "Per species and over all strains: the strains; first, ranked first alone as\n"
     "their own species; acceptable and atypical, so ranked with that verdict (as\n"
     "identify gives it); not identified, the verdict \"not identified\" whatever\n"
     "species is first; and the other species ranked first, how often. Then the\n"
     "species most confused.\n"
     "\n"
     "  --matrix FILE.csv    validate against this matrix (see below)\n"
     "  --csv                the figures as CSV in place of the text\n"
     "  --svg FILE           also draw the confusion picture in FILE: the strains'\n"
     "                       species down, the species ranked first across; never\n"
     "                       over STRAINS.csv or the --matrix file, by any name,\n"
     "                       which is refused\n"
     "  --accept LEVEL       the score of an acceptable identification, above 0\n"
     "                       and at most 1 (default 0.999)\n"
     "  --max-deviate VALUE  the largest standard deviate of an acceptable\n"
     "                       identification, 0 or more (default 3)\n"
     "  --jobs N             identify the strains on N threads at once, 1 to 256\n"
     "                       (default the cores the tool may use); every figure\n"
     "                       is that of --jobs 1\n"
     "\n"
     "Exit status: 0 no strain identified acceptably as another species; 1 one\n"
     "was, or STRAINS.csv was refused; 2 a file could not be read or written, or\n"
     "the matrix does not fit the strains.\n",
     {"--matrix", "--csv", "--svg", "--accept", "--max-deviate", "--jobs"}},
    {"plot",
     "GROUP [DIR] | --matrix FILE.csv [--counts FILE] [-o FILE]",
     1,
     2,
     "Draws the group's matrix as an SVG picture, on standard output or in FILE\n"
     "(-o FILE), that any web browser shows: species by tests, each cell shaded\n"
     "by its percentage from a light blue well off the white ground (0) to dark\n"
     "blue (100), a scale whose lightness falls all the way so that it reads in\n"
     "grey print too, with 1 and 10 far apart; a value not known is orange and\n"
     "marked \"?\" (of a group's data base the values its evidence file says\n"
     "are not known, or without one every 50; of --matrix FILE.csv the cells\n"
     "\"?\"), a 50 coded v or measured being variable, drawn on the scale. Every\n"
     "square of the legend has a border. Similar species stand next to each\n"
     "other (average-linkage clustering of their distances); each row carries\n"
     "the species' number and name, each column its test name, each cell a\n"
     "tooltip. With --counts FILE each cell's tooltip also says how many of\n"
     "the strains tested were positive (\"17 of 20 positive\", or \"not tested\"\n"
     "for ?), and a cell resting on fewer than 5 strains tested carries a\n"
     "white dot in its corner, its shade kept, as the legend shows.\n"
     "\n"
     "  -o FILE  write the picture to FILE instead of standard output: whole, or\n"
     "           (when the write fails) not at all, an earlier FILE kept\n"
     "\n"
     "Exit status: 0 drawn; 2 the data base could not be read or holds values\n"
     "outside 0..100, FILE.csv or the counts were refused, or FILE could not be\n"
     "written.\n",
     {"-o", "--matrix", "--counts"}},
};

// Named because the option loop and the call of validateStrains must look for the same text, which
// is also the spelling in validate's list of options.
constexpr std::string_view kCsvOption = "--csv";

// Matches the whole name, so an abbreviation finds nothing. The pointer goes into the static
// table: it stays valid for the run and is not to be freed; null means no such command.
const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

// What --matrix FILE.csv stands in place of: the operands before it in the
// command's arguments ("GROUP [DIR] | --matrix FILE.csv"), a group's data
// base.
std::string_view replacedByMatrix(const Command& command) {
  // For evaluate the bar is found at 11, which leaves "GROUP [DIR]"; for check the same cut leaves
  // "[DIR]". validate writes --matrix in brackets without a bar, so it gets the default.
  const std::size_t bar = command.arguments.find(" | --matrix");
  return bar == std::string_view::npos ? "GROUP [DIR]" : command.arguments.substr(0, bar);
}

bool isHelpOption(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// The sections after the command's own help are chosen by what its argument line contains, so a
// new command gets them without any code here.
void printCommandHelp(const Command& command, std::ostream& out) {
  out << "Usage: korvid-matrix " << command.name << " " << command.arguments << "\n\n"
      << command.help;
  if (command.arguments.find("--matrix") != std::string_view::npos)
    out << "\n--matrix FILE.csv stands in place of " << replacedByMatrix(command)
        << kMatrixFileHelp;
  // Both options are asked for because build has --counts without --matrix: there it names a file
  // to write, and this text on reading one would not fit.
  if (command.arguments.find("--matrix") != std::string_view::npos &&
      command.arguments.find("--counts") != std::string_view::npos)
    out << "\n" << kCountsFileHelp;
  // groupsHelp() explains DIR as well, so the shorter text on DIR is left to a command that takes
  // a directory but no group, such as check. build and validate take neither and get neither.
  if (command.arguments.find("GROUP") != std::string_view::npos)
    out << "\n" << groupsHelp();
  else if (command.arguments.find("DIR") != std::string_view::npos)
    out << "\nDIR is the directory of the data base files; it defaults to the "
           "current\ndirectory.\n";
}

// A finite decimal number, the whole text; nothing for anything else.
std::optional<double> parseNumber(const std::string& text) {
  // The filter keeps out what strtod would accept beyond plain decimals: blanks in front, "inf",
  // "nan" and hexadecimal numbers.
  if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string::npos)
    return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // The number must reach the end of the text: "0.9.9" stops at its second point and "1e" after
  // the 1, so both are refused. "1e999" is read to its end but overflows to infinity, which
  // isfinite refuses.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The most threads --jobs gives identify and validate: far more than a
// laboratory's machine has cores, few enough that a mistyped count cannot
// exhaust it.
constexpr int kMostJobs = 256;

// A count of threads, digits alone, 1..kMostJobs; nothing for anything else.
std::optional<int> parseJobs(const std::string& text) {
  // At most three digits are let through, so std::stoi below cannot overflow and throw. "1000" is
  // refused here, "300" and "0" by the range test, and "007" passes as 7.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  int value = std::stoi(text);
  if (value < 1 || value > kMostJobs) return std::nullopt;
  return value;
}

// Prints the message and where to find help, then returns the status, so that a caller can end
// with `return usageError(...)`. With `command` the hint reads 'korvid-matrix plot --help',
// without it 'korvid-matrix --help'. Text from the command line goes through visibleText or
// visiblePath before it is put in `message`.
int usageError(std::ostream& err, const std::string& message, std::string_view command = {}) {
  reportFailure(err, message);
  err << "Try 'korvid-matrix " << (command.empty() ? "" : std::string(command) + " ")
      << "--help'.\n";
  return kToolCannotRun;
}

// Works in stages whose order matters: requests for help or the version, the command's name, its
// options and their values, then one of three routes: strain records (build, validate), a matrix
// file (--matrix) or a data base directory. Option values are tested before any file is opened, so
// a mistyped number costs no work. `arguments` begins with the command, not with the program's
// name.
int runCommandLine(const std::vector<std::string>& arguments, ToolStreams streams) {
  if (arguments.empty()) return usageError(streams.err, "a command is needed");
  const std::string& name = arguments.front();
  if (isHelpOption(name) || name == "help") {
    // Only the word `help` takes a command after it: `--help plot` prints the tool's general help.
    // Arguments beyond the second are ignored.
    if (arguments.size() > 1 && name == "help") {
      if (arguments[1] == "help" || isHelpOption(arguments[1])) {
        streams.out << kHelpHelp;
        return kToolSuccess;
      }
      const Command* command = findCommand(arguments[1]);
      if (!command)
        return usageError(streams.err, "no command '" + visibleText(arguments[1]) + "'");
      printCommandHelp(*command, streams.out);
      return kToolSuccess;
    }
    streams.out << kToolHelp << "\n" << groupsHelp();
    return kToolSuccess;
  }
  if (name == "--version") {
    streams.out << "korvid-matrix " << KORVID_VERSION << "\n";
    return kToolSuccess;
  }
  const Command* command = findCommand(name);
  if (!command) return usageError(streams.err, "no command '" + visibleText(name) + "'");

  std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  // Looked for before the options are parsed, so it wins wherever it stands after the command,
  // beside mistakes and even where a value is due: `plot 1 -o --help` prints the help.
  if (std::any_of(rest.begin(), rest.end(), isHelpOption)) {
    printCommandHelp(*command, streams.out);
    return kToolSuccess;
  }
  std::vector<std::string> operands;
  // The keys are views, which is sound because they point at text that lasts: the names in
  // kCommands or literals, not the strings of `rest`. An option given twice keeps its last value.
  std::map<std::string_view, std::string> options;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& argument = rest[i];
    // A lone "-" counts as an operand. There is no "--" to end the options, so a file called
    // -x.csv has to be given as ./-x.csv.
    if (!argument.starts_with("-") || argument.size() == 1) {
      operands.push_back(argument);
      continue;
    }
    // "--accept=0.99" is cut to "--accept"; without a "=" find returns npos and the whole argument
    // is the name. Inside the loop this `name` hides the command's name declared above.
    std::string_view name = std::string_view(argument).substr(0, argument.find('='));
    auto option = std::find(command->options.begin(), command->options.end(), name);
    // The search covers this command's options alone, so --jobs is unknown to plot. The empty
    // places of the array cannot match, since `name` has at least its leading "-".
    if (option == command->options.end())
      return usageError(streams.err, "unknown option '" + visibleText(argument) + "'",
                        command->name);
    if (name == kCsvOption) {  // the one option without a value
      // A name shorter than the argument means that a "=" followed it, even with nothing after
      // that.
      if (name.size() < argument.size())
        return usageError(streams.err, "option '--csv' takes no value", command->name);
      // The value is a mere mark: validate later asks whether the key is there, not what it holds.
      options[*option] = "yes";
      continue;
    }
    // With a "=" the value is the text after it, which may be empty. Otherwise the next argument
    // is taken whatever it looks like, and ++i keeps it from being read again as an option:
    // `--max-deviate -1` thus reaches the range test below and is refused there with a fitting
    // message.
    if (name.size() < argument.size())
      options[*option] = argument.substr(name.size() + 1);
    else if (i + 1 < rest.size())
      options[*option] = rest[++i];
    else
      return usageError(streams.err, "option '" + visibleText(argument) + "' needs a value",
                        command->name);
  }
  // An empty file name must be refused here because further down an empty string means that the
  // option was not given: `-o ""` would otherwise draw on standard output without a word.
  for (std::string_view fileOption : {"-o", "--counts"})
    if (auto file = options.find(fileOption); file != options.end() && file->second.empty())
      return usageError(streams.err, std::string(fileOption) + ": '' is no file name",
                        command->name);
  // Starts with the type's own defaults; an option that is given replaces one limit and leaves the
  // other.
  VerdictLimits limits;
  if (auto level = options.find("--accept"); level != options.end()) {
    std::optional<double> value = parseNumber(level->second);
    // 0 is refused and 1 allowed. The test for no value comes first, since *value may not be read
    // without one.
    if (!value || *value <= 0.0 || *value > 1.0)
      return usageError(
          streams.err,
          "--accept: '" + visibleText(level->second) + "' is not a number above 0 and at most 1",
          command->name);
    limits.acceptLevel = *value;
  }
  if (auto deviate = options.find("--max-deviate"); deviate != options.end()) {
    std::optional<double> value = parseNumber(deviate->second);
    // 0 is allowed, and the only upper bound is that parseNumber takes finite numbers alone.
    if (!value || *value < 0.0)
      return usageError(
          streams.err,
          "--max-deviate: '" + visibleText(deviate->second) + "' is not a number of 0 or more",
          command->name);
    limits.maxDeviate = *value;
  }
  // The number of cores is brought into range without complaint, 0 becoming 1 and 400 becoming
  // 256, because the user did not choose it. A count given with --jobs is refused when it is out
  // of range.
  int jobs = std::clamp(streams.usableCores, 1, kMostJobs);
  if (auto given = options.find("--jobs"); given != options.end()) {
    std::optional<int> value = parseJobs(given->second);
    if (!value)
      return usageError(streams.err,
                        "--jobs: '" + visibleText(given->second) +
                            "' is not a whole number from 1 to " + std::to_string(kMostJobs),
                        command->name);
    jobs = *value;
  }
  // These two must leave before the --matrix branch below: validate takes --matrix beside its
  // operand, while that branch refuses operands. Their operand is a file of strains, so the tests
  // for a group and a directory do not concern them either.
  if (command->name == "build" || command->name == "validate") {
    if (operands.size() != 1)
      return usageError(streams.err,
                        "usage: korvid-matrix " + std::string(command->name) + " " +
                            std::string(command->arguments),
                        command->name);
    // operator[] adds an empty string when --counts was not given, which stands for no counts
    // file; the loop above has made sure that a given name is not empty. --matrix and --svg are
    // handed to validate in the same way.
    if (command->name == "build")
      return buildMatrixFromStrains(operands.front(), options["--counts"], streams);
    ValidationOutput output{options.count(kCsvOption) > 0, options["--svg"]};
    return validateStrains(operands.front(), options["--matrix"], output, limits, streams, jobs);
  }
  // Looked up once for both routes below. The later options["-o"] may insert an entry, but that
  // leaves the iterators of a std::map valid.
  const auto countsFile = options.find("--counts");
  // Only commands that list --matrix in the table can get here with it; with build and validate
  // gone, these are check, evaluate, identify and plot.
  if (auto matrixFile = options.find("--matrix"); matrixFile != options.end()) {
    // The matrix replaces the group and the directory, so an operand beside it would have no
    // meaning. It is refused rather than ignored, naming what the file stands in place of.
    if (!operands.empty())
      return usageError(
          streams.err,
          "--matrix FILE.csv stands in place of " + std::string(replacedByMatrix(*command)),
          command->name);
    // check reads the file itself because it treats faults in it as findings, with status 1. The
    // reader below reports them on standard error and the other commands end with status 2.
    if (command->name == "check")
      return checkMatrixFile(matrixFile->second,
                             countsFile == options.end() ? "" : countsFile->second, streams);
    std::unique_ptr<MatrixFile> file = readMatrixFileOrReport(matrixFile->second, streams.err);
    if (!file) return kToolCannotRun;
    // Stays null without --counts, and the commands get it as a plain pointer that may be null;
    // this function keeps ownership until they return. The matrix has to be read first, since the
    // counts are held against it.
    std::unique_ptr<CountsFile> counts;
    if (countsFile != options.end()) {
      counts = readCountsFileOrReport(countsFile->second, *file, streams.err);
      if (!counts) return kToolCannotRun;
    }
    if (command->name == "evaluate")
      return evaluateMatrixFile(*file, streams, limits, counts.get());
    // Without -o the lookup gives an empty string, which means standard output.
    if (command->name == "plot") return plotMatrixFile(*file, options["-o"], streams, counts.get());
    // identify is what remains. It gets no counts, and none can have been read, since its entry in
    // the table has no --counts.
    return identifyAgainstMatrixFile(*file, streams, limits, jobs);
  }
  // Past this point there is no --matrix, and the counts have nothing to be compared with. A plain
  // refusal keeps the user from thinking that they were used.
  if (countsFile != options.end())
    return usageError(streams.err, "--counts FILE is read beside --matrix FILE.csv", command->name);
  // Tested only now because the --matrix route takes no operands at all, although evaluate,
  // identify and plot ask for at least one here.
  if (operands.size() < command->fewest || operands.size() > command->most)
    return usageError(streams.err,
                      "usage: korvid-matrix " + std::string(command->name) + " " +
                          std::string(command->arguments),
                      command->name);

  std::optional<ToolGroup> group;
  // check has no GROUP, so its one operand is the directory and must not be read as a group.
  // `group` then stays empty; for the other commands it is filled when this block is passed, which
  // is why *group may be used below.
  if (command->name != "check") {
    if (std::optional<OrganismGroup> number = parseGroup(operands.front()))
      group = builtInGroup(*number);
    if (!group)
      return usageError(
          streams.err,
          "no organism group '" + visibleText(operands.front()) + "' (" + groupChoices() + ")",
          command->name);
  }
  // DIR is the last operand a command can take: index 1 for export, 2 for import, 0 for check.
  // `import 1 m.csv` has two operands, and 2 > 2 is false, so it works in the current directory.
  std::size_t directoryArgument = command->most - 1;
  std::filesystem::path directoryPath =
      operands.size() > directoryArgument ? operands[directoryArgument] : ".";
  // With an error code is_directory does not throw: a path that is missing or cannot be examined
  // gives false and the same message as one that is a file.
  std::error_code error;
  if (!std::filesystem::is_directory(directoryPath, error))
    return usageError(streams.err, "'" + visiblePath(directoryPath) + "' is not a directory",
                      command->name);
  DataDirectory directory(directoryPath);
  // An unfinished import may have replaced some of a group's files and not others, so the reading
  // commands refuse to work on them. check and import are let through because they finish it
  // themselves.
  if (std::optional<std::string> unfinished = directory.unfinishedImport();
      unfinished && command->name != "check" && command->name != "import") {
    return cannotRun(streams.err, *unfinished);
  }

  if (command->name == "export") return exportGroup(*group, directory, streams);
  // operands[1] is there because import's entry asks for at least two operands.
  if (command->name == "import") return importGroup(*group, operands[1], directory, streams);
  if (command->name == "check") return checkDatabase(directory, streams);
  if (command->name == "evaluate") return evaluateGroup(*group, directory, streams, limits);
  if (command->name == "plot") return plotGroup(*group, directory, options["-o"], streams);
  // Reached by identify as the last command left. A new command needs its branch before this line.
  return identifyIsolates(*group, directory, streams, limits, jobs);
}

}  // namespace

// Puts the tool's name before the message and ends the line, so `message` should have no line end
// of its own. It sets no status; usageError and cannotRun do that.
void reportFailure(std::ostream& err, std::string_view message) {
  err << "korvid-matrix: " << message << "\n";
}

// Gives "1 test", "0 tests" and "3 tests". It suits nouns that take an s, so "species" is written
// out by the callers that need it.
std::string counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// For failures that the command's help would not cure, such as a file that cannot be read: the
// status is that of usageError, without the hint to try --help.
int cannotRun(std::ostream& err, std::string_view message) {
  reportFailure(err, message);
  return kToolCannotRun;
}

// The way in from outside: it runs the command line, then makes sure that the output got through.
// Of exceptions it turns only std::bad_alloc into a message and a status; any other passes on to
// the caller.
int runMatrixTool(const std::vector<std::string>& arguments, ToolStreams streams) {
  int status = kToolCannotRun;
  try {
    status = runCommandLine(arguments, streams);
  } catch (const std::bad_alloc&) {
    return cannotRun(streams.err, "out of memory");
  }
  // Output lost anywhere (a full disk, a closed standard output) fails the
  // run, whatever the command made of its input.
  if (!streams.out.flush()) {
    return cannotRun(streams.err, "cannot write to standard output; the output is incomplete");
  }
  return status;
}

}  // namespace korvid
