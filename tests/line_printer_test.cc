#include "platform/line_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "console/fatal_error.h"
#include "file_fixture.h"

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

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ErrorCode sendError(LinePrinter& printer, std::string_view bytes) {
  try {
    printer.send(bytes);
  } catch (const RunTimeError& error) {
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
      {busyLow, StatusSource::usbPrinter, 0x00},  // no busy line: bit 7 means nothing
      {noError, StatusSource::usbPrinter, 0x00},  // off line
      {selected, StatusSource::usbPrinter, 0x00},  // error
      {paperOut | noError, StatusSource::usbPrinter, 0x20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(adapterStatus(c.lpStatus, c.source), c.expected)
        << std::hex << c.lpStatus << " " << static_cast<int>(c.source);
}

}  // namespace
}  // namespace korvid
