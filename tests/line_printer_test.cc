#include "platform/line_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "database/data_directory.h"
#include "file_fixture.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

namespace fs = std::filesystem;

// Removes a path that the code under test must not create, in every outcome
// of the test: left behind, it would fail every later run at its first check.
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(fs::path path) : path_(std::move(path)) {}
  ~RemovedAtEnd() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

 private:
  fs::path path_;
};

// Works in another current directory until it ends.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& directory) : previous_(fs::current_path()) {
    fs::current_path(directory);
  }
  ~InDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  fs::path previous_;
};

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ErrorCode sendError(LinePrinter& printer, std::string_view bytes) {
  try {
    printer.send(bytes);
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.device(), printer.path()) << "the failure names the printer";
    return error.code();
  }
  ADD_FAILURE() << "send to " << printer.path() << " did not fail";
  return ErrorCode::illegalFunctionCall;
}

TEST(LinePrinterTest, WithoutASettingItIsTheFirstParallelPrinter) {
  EXPECT_EQ(LinePrinter("").path(), "/dev/lp0");
  EXPECT_EQ(LinePrinter("/tmp/paper.txt").path(), "/tmp/paper.txt");
}

TEST(LinePrinterTest, AFileIsAReadyPrinterCreatedAtTheFirstCharacterAndGetsUtf8) {
  TempDir dir;
  fs::path file = dir.path() / "hardcopy.txt";
  LinePrinter printer(file.string());
  EXPECT_TRUE(printer.adapterPresent());
  EXPECT_EQ(printer.status(), 0x80);
  EXPECT_FALSE(fs::exists(file)) << "opened before anything was echoed";

  printer.send("AB\r\n");
  printer.send("\xCD\xBA\x81");  // double line, double vertical, u umlaut
  EXPECT_EQ(contents(file), "AB\r\n\u2550\u2551\u00FC");
  EXPECT_TRUE(printer.adapterPresent());
  EXPECT_EQ(printer.status(), 0x80);
}

TEST(LinePrinterTest, AFileIsAppendedTo) {
  TempDir dir;
  fs::path file = dir.path() / "hardcopy.txt";
  std::ofstream(file) << "earlier session\r\n";
  LinePrinter printer(file.string());
  printer.send("next\r\n");
  EXPECT_EQ(contents(file), "earlier session\r\nnext\r\n");
}

TEST(LinePrinterTest, AFileThatCannotBeMadeIsUnavailableAtTheFirstCharacter) {
  TempDir dir;
  LinePrinter printer((dir.path() / "no-such-directory" / "hardcopy.txt").string());
  EXPECT_EQ(sendError(printer, "x"), ErrorCode::deviceUnavailable);
}

TEST(LinePrinterTest, NeitherFileNorDeviceIsNoAdapter) {
  TempDir dir;
  LinePrinter printer(dir.path().string());
  EXPECT_FALSE(printer.adapterPresent());
  EXPECT_EQ(sendError(printer, "x"), ErrorCode::deviceUnavailable);
}

TEST(LinePrinterTest, AMissingDeviceIsNoAdapterAndNoFileIsMadeForIt) {
  const std::string missing = "/dev/korvid-test-no-such-printer";
  ASSERT_FALSE(fs::exists(missing));
  RemovedAtEnd cleanup(missing);
  LinePrinter printer(missing);
  EXPECT_FALSE(printer.adapterPresent());
  EXPECT_EQ(sendError(printer, "x"), ErrorCode::deviceUnavailable);
  EXPECT_FALSE(fs::exists(missing));
}

// Only the path as it resolves counts: a symbolic link to a device node that
// does not exist is no printer either, and nothing is made where it points.
TEST(LinePrinterTest, ALinkToAMissingDeviceIsNoAdapterAndNoFileIsMadeForIt) {
  const std::string missing = "/dev/korvid-test-no-such-printer";
  ASSERT_FALSE(fs::exists(missing));
  RemovedAtEnd cleanup(missing);
  TempDir dir;
  fs::create_symlink(missing, dir.path() / "printer");
  fs::create_directory_symlink("/dev", dir.path() / "devices");
  for (const fs::path& spelled :
       {dir.path() / "printer", dir.path() / "devices" / "korvid-test-no-such-printer"}) {
    LinePrinter printer(spelled.string());
    EXPECT_FALSE(printer.adapterPresent()) << spelled;
    EXPECT_EQ(sendError(printer, "x"), ErrorCode::deviceUnavailable) << spelled;
    EXPECT_FALSE(fs::exists(missing)) << spelled;
  }
}

// A relative name is taken from the current directory: in /dev a name that
// does not exist there is a missing device, too.
TEST(LinePrinterTest, ARelativeNameOfAMissingDeviceIsNoAdapterAndNoFileIsMadeForIt) {
  const std::string name = "korvid-test-no-such-printer";
  const fs::path missing = fs::path("/dev") / name;
  ASSERT_FALSE(fs::exists(missing));
  RemovedAtEnd cleanup(missing);
  LinePrinter printer(name);
  {
    InDirectory devices("/dev");
    EXPECT_FALSE(printer.adapterPresent());
    EXPECT_EQ(sendError(printer, "x"), ErrorCode::deviceUnavailable);
  }
  EXPECT_FALSE(fs::exists(missing));
}

// A link to a file still to be made is a file printer: the file is made
// where the link points.
TEST(LinePrinterTest, ALinkToAFileStillToBeMadeMakesItThere) {
  TempDir dir;
  fs::create_symlink("paper.txt", dir.path() / "printer");
  LinePrinter printer((dir.path() / "printer").string());
  EXPECT_TRUE(printer.adapterPresent());
  printer.send("AB\r\n");
  EXPECT_EQ(contents(dir.path() / "paper.txt"), "AB\r\n");
}

// The program's own data base files, and the other files of the data
// directory (evidence, the import record, an import's temporary), are never
// a printer, however the path names them (a link, another spelling, another
// case, a file not there yet): the echo would append to them or make one.
TEST(LinePrinterTest, ADataBaseFileIsNoPrinter) {
  TempDir dir;
  const fs::path names = dir.path() / "crporg.dat";
  std::ofstream(names) << "Species 1\r\n";
  fs::create_symlink(names, dir.path() / "printer");
  const DataDirectory directory(dir.path());
  const DataBaseFileTest isDataBaseFile = [&directory](const fs::path& path) {
    return directory.ownsFile(path);
  };
  for (const fs::path& spelled :
       {names, dir.path() / "printer", dir.path() / "." / "crporg.dat", dir.path() / "CRPORG.DAT",
        dir.path() / "SMYIDAT.DAT", dir.path() / "CRPEVID.TSV", dir.path() / ".korvid-import",
        dir.path() / ".CRPORG.DAT.new-1-1"}) {
    LinePrinter printer(spelled.string(), isDataBaseFile);
    EXPECT_FALSE(printer.adapterPresent()) << spelled;
    EXPECT_EQ(printer.absence(), PrinterAbsence::dataBaseFile) << spelled;
    EXPECT_EQ(sendError(printer, "x"), ErrorCode::deviceUnavailable) << spelled;
  }
  EXPECT_EQ(contents(names), "Species 1\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
      << "a file was made";
  LinePrinter missingDevice("/dev/korvid-test-no-such-printer", isDataBaseFile);
  EXPECT_EQ(missingDevice.absence(), PrinterAbsence::noAdapter);
}

// A FIFO hands the echo to whatever reads it (a spooler): without a reader
// the printer is not ready, so the offer can wait for one; with a reader it
// gets the echo as UTF-8 text; a reader that goes away fails the echo.
TEST(LinePrinterTest, AFifoIsAPrinterWhileSomethingReadsIt) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);  // as the program has it
  TempDir dir;
  const fs::path fifo = dir.path() / "spooler";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  LinePrinter printer(fifo.string());
  EXPECT_TRUE(printer.adapterPresent());
  EXPECT_EQ(printer.status(), 0x00) << "no reader yet: not ready";

  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(printer.status(), 0x80);
  printer.send("AB\r\n\xCD");
  char received[16];
  ssize_t count = read(reader, received, sizeof received);
  EXPECT_EQ(std::string(received, static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
            "AB\r\n\u2550");
  EXPECT_EQ(printer.status(), 0x80);

  close(reader);
  EXPECT_EQ(sendError(printer, "x"), ErrorCode::deviceIoError);
  sigaction(SIGPIPE, &previous, nullptr);
}

// The echo switched on while nothing reads the FIFO finds a printer that is
// not ready: it waits for a reader as for a busy printer, then times out.
TEST(LinePrinterTest, AFifoThatNothingReadsTimesTheEchoOut) {
  TempDir dir;
  const fs::path fifo = dir.path() / "spooler";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  LinePrinter printer(fifo.string(), {}, std::chrono::milliseconds(0));
  EXPECT_EQ(sendError(printer, "x"), ErrorCode::deviceTimeout);
}

// While it waits for a reader, the printer runs its wait action again and
// again; what the action throws (the program's break) ends the wait at once,
// long before the timeout.
TEST(LinePrinterTest, TheWaitForAReaderRunsTheWaitActionWhichMayEndIt) {
  TempDir dir;
  const fs::path fifo = dir.path() / "spooler";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Ended {};
  LinePrinter printer(fifo.string(), {}, std::chrono::hours(1));
  int waits = 0;
  printer.setWaitAction([&waits] {
    if (++waits == 3) throw Ended{};
  });
  EXPECT_THROW(printer.send("x"), Ended);
  EXPECT_EQ(waits, 3);
}

// /dev/null and /dev/full are character devices that every Linux system has:
// a device without printer status, and one whose writes fail for lack of
// space, as a printer's do at paper end.
TEST(LinePrinterTest, ADeviceWithoutStatusIsReady) {
  ASSERT_TRUE(fs::is_character_file("/dev/null")) << "this test needs /dev/null";
  LinePrinter printer("/dev/null");
  EXPECT_TRUE(printer.adapterPresent());
  EXPECT_EQ(printer.status(), 0x80);
  printer.send("text\r\n");
  EXPECT_EQ(printer.status(), 0x80);
}

TEST(LinePrinterTest, ADeviceWithoutRoomIsOutOfPaper) {
  ASSERT_TRUE(fs::is_character_file("/dev/full")) << "this test needs /dev/full";
  LinePrinter printer("/dev/full");
  EXPECT_EQ(sendError(printer, "x"), ErrorCode::outOfPaper);
}

TEST(AdapterStatusTest, BusyAndPaperEndBitsFromEitherKindOfPort) {
  constexpr int busyLow = 0x80, paperOut = 0x20, selected = 0x10, noError = 0x08, ack = 0x40;
  struct Case {
    int lpStatus;
    StatusSource source;
    uint8_t expected;
  } cases[] = {
      {busyLow | selected | noError, StatusSource::parallelPort, 0x80},  // ready
      {selected | noError | ack, StatusSource::parallelPort, 0x00},      // busy
      {paperOut, StatusSource::parallelPort, 0x20},                      // busy, paper end
      {busyLow | paperOut | ack, StatusSource::parallelPort, 0xA0},      // switched off
      {selected | noError, StatusSource::usbPrinter, 0x80},
      {busyLow, StatusSource::usbPrinter, 0x00},   // no busy line: bit 7 means nothing
      {noError, StatusSource::usbPrinter, 0x00},   // off line
      {selected, StatusSource::usbPrinter, 0x00},  // error
      {paperOut | noError, StatusSource::usbPrinter, 0x20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(adapterStatus(c.lpStatus, c.source), c.expected)
        << std::hex << c.lpStatus << " " << static_cast<int>(c.source);
}

}  // namespace
}  // namespace korvid
