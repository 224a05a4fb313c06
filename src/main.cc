// korvid: wires the real terminal (or the standard streams), the printer
// and the clock to the program and runs it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "database/group_table.h"
#include "dialogue/main_dialogue.h"
#include "platform/line_printer.h"
#include "platform/standard_input_keys.h"
#include "platform/standard_streams.h"
#include "platform/stream_display.h"
#include "platform/terminal_display.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_session.h"

namespace {

// The groups and their files are listed from the group table.
const std::string kUsage =
    "usage: korvid [--help | --version]\n"
    "\n"
    "Identifies a bacterial isolate by the normalised likelihood of its test\n"
    "results, in one of these organism groups (with the data base files of its\n"
    "species names, test names and percentages):\n" +
    korvid::groupListing() +
    "\n"
    "Data: the data base files are read from the current directory; when it\n"
    "holds none of them, from the installed share/korvid directory. While an\n"
    "interrupted korvid-matrix import is unfinished there (.korvid-import),\n"
    "korvid does not start, or ends when it next loads a group; 'korvid-matrix\n"
    "check' finishes the import.\n"
    "\n"
    "Keys standing in for PC keys:\n"
    "  Ctrl+P   Ctrl+PrtSc: switches the printer echo on or off\n"
    "  Ctrl+C   Ctrl+Break: ends the run\n"
    "  Ctrl+S   Ctrl+NumLock: pauses until the next key\n"
    "\n"
    "Scripting: when standard input is not a terminal, each byte is a key (CR,\n"
    "LF and CR LF are Enter); when standard output is not a terminal, a plain\n"
    "UTF-8 transcript is written instead of the screen.\n"
    "\n"
    "Setting:\n"
    "  KORVID_PRINTER=PATH   hardcopy printer: a device (default /dev/lp0), a\n"
    "                        FIFO read by a spooler, or a file to append the\n"
    "                        echo to\n"
    "\n"
    "Exit status: 0 normal end, 1 fatal error, 2 wrong argument, 130 break,\n"
    "128+N signal N.\n";

// share/korvid beside the installed executable's bin directory.
std::filesystem::path installedDataDirectory() {
  // The link gives the path of the running binary, and two parent steps leave its bin directory:
  // /usr/local/bin/korvid becomes /usr/local, to which the subdirectory is joined. A link that
  // cannot be read gives an empty path instead of an exception.
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path().parent_path() / KORVID_DATA_SUBDIR;
}

// Files that cannot be read as one data base end the run, at its start or
// when a group is loaded, with the same report.
int refuseUnfinishedImport(const std::string& why) {
  std::fprintf(stderr, "korvid: %s\n", why.c_str());
  return korvid::kExitFatalError;
}

// Output that cannot be written ends the program as a failure, whatever
// was written before.
int reportLostOutput(int error) {
  std::fprintf(stderr, "korvid: cannot write to standard output: %s\n", std::strerror(error));
  return korvid::kExitFatalError;
}

// The help and the version count as given only once they are written out.
int printText(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) return reportLostOutput(errno);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!korvid::attachNullToClosedStandardStreams()) return korvid::kExitFatalError;
  // Also the help and the version report a pipe whose reader has gone.
  korvid::failWritesToBrokenPipes();
  if (argc > 1) {
    std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") return printText(kUsage);
    if (argc == 2 && argument == "--version") return printText(std::string("korvid ") + KORVID_VERSION + "\n");
    std::fputs(kUsage.c_str(), stderr);
    return 2;
  }

  using namespace korvid;
  std::error_code noCurrentDirectory;
  DataDirectory directory = DataDirectory::atStart(
      std::filesystem::current_path(noCurrentDirectory), installedDataDirectory());
  if (std::optional<std::string> unfinished = directory.unfinishedImport())
    return refuseUnfinishedImport(*unfinished);
  bool inputIsTerminal = isatty(STDIN_FILENO);
  bool outputIsTerminal = isatty(STDOUT_FILENO);
  if (outputIsTerminal) {
    if (auto message = terminalTooSmall(STDOUT_FILENO)) {
      std::fprintf(stderr, "%s\n", message->c_str());  // the message names the program
      return 1;
    }
  }
  addRestoreAction(restoreTerminalOutput);
  addRestoreAction(restoreTerminalModes);
  addResumeAction(resumeTerminalModes);
  installExitSignalHandlers();
  installJobControlHandlers();
  // Whatever ends the process, the terminal is given back.
  std::set_terminate([] {
    runRestoreActions();
    std::abort();
  });
  installResizeHandler();

  std::unique_ptr<Display> display;
  if (outputIsTerminal)
    display = std::make_unique<TerminalDisplay>(STDOUT_FILENO);
  else
    display = std::make_unique<StreamDisplay>(STDOUT_FILENO);
  std::unique_ptr<KeySource> keys = openStandardInputKeys();
  const char* printerSetting = std::getenv("KORVID_PRINTER");
  LinePrinter printer(
      printerSetting != nullptr ? printerSetting : "",
      [&directory](const std::filesystem::path& path) { return directory.ownsFile(path); });
  SystemClock clock;
  Machine machine{*display, *keys,     printer,
                  clock,    directory, ProcessFacts{!inputIsTerminal, !outputIsTerminal}};
  // The screen is given back before a line on standard error goes below it.
  auto giveBackTerminal = [&display, &keys] {
    display.reset();
    keys.reset();
    runRestoreActions();
  };
  RunEnd end;
  try {
    end = runProgram(machine);
  } catch (const UnfinishedImport& unfinished) {
    giveBackTerminal();
    return refuseUnfinishedImport(unfinished.what());
  }
  if (int error = display->outputError()) return reportLostOutput(error);
  if (!end.cause.empty()) {
    giveBackTerminal();
    std::fprintf(stderr, "%s\n", end.cause.c_str());
  }
  return end.status;
}
