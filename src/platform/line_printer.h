// The printer on Linux. The first parallel printer is the line-printer device
// /dev/lp0: the device's presence is the adapter's presence and its status
// byte comes from the LPGETSTATUS ioctl. The setting KORVID_PRINTER names
// another printer instead, by the path it resolves to (symbolic links
// followed, also one that points nowhere yet):
// - a character device (a USB printer's /dev/usb/lp0): status through the
//   same ioctl where the device has it, ready otherwise; sent code page 437;
// - a FIFO, which hands the echo to the program reading it (a spooler):
//   not ready while nothing reads it, ready once something does; sent UTF-8;
//   an echo that starts while nothing reads it waits for a reader as for a
//   busy printer; a reader that goes away fails the echo (the program
//   ignores SIGPIPE);
// - a regular file, created if missing and appended to, which is always a
//   ready printer; sent UTF-8.
// Anything else is no printer: a directory, a path under /dev/ that does
// not exist (no file is ever made there), and any path that is, or would
// become, one of the program's own data base files, which the echo would
// append to (or put in place of one).
#ifndef KORVID_PLATFORM_LINE_PRINTER_H_
#define KORVID_PLATFORM_LINE_PRINTER_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace korvid {

inline constexpr std::string_view kFirstParallelPrinter = "/dev/lp0";

// How long a printer may refuse data before the echo gives up.
inline constexpr std::chrono::milliseconds kPrinterTimeout = std::chrono::seconds(20);

// Where an LPGETSTATUS byte comes from: the parallel port's status register,
// or a USB printer's port status (paper empty, selected, no error; no busy
// line).
enum class StatusSource { parallelPort, usbPrinter };

// The adapter status of the program (bit 7 set when the printer can take
// data, bit 5 set at paper end, nothing else) from an LPGETSTATUS byte.
uint8_t adapterStatus(int lpStatus, StatusSource source);

// Whether a path, absolute and with its links resolved, is or would become
// one of the program's data base files.
using DataBaseFileTest = std::function<bool(const std::filesystem::path&)>;

class LinePrinter : public PrinterPort {
 public:
  // `setting` is the value of KORVID_PRINTER; empty for the first parallel
  // printer. A path that `isDataBaseFile` holds is never a printer. The
  // echo waits up to `timeout` for a printer that takes no data.
  explicit LinePrinter(std::string_view setting, DataBaseFileTest isDataBaseFile = {},
                       std::chrono::milliseconds timeout = kPrinterTimeout);
  ~LinePrinter() override;
  LinePrinter(const LinePrinter&) = delete;
  LinePrinter& operator=(const LinePrinter&) = delete;

  bool adapterPresent() override;
  PrinterAbsence absence() const override;
  uint8_t status() override;
  // Opens the printer on first use and keeps it open for the run.
  void send(std::string_view bytes) override;

  const std::string& path() const { return path_; }

 private:
  enum class Kind { absent, dataBaseFile, device, fifo, file };
  // What the setting's path resolves to now, and where that is.
  Kind kind(std::string* target = nullptr) const;
  void open();
  // Opens the FIFO, waiting up to the timeout for something to read it.
  int openFifoWaiting(const std::string& fifo) const;
  // Writes all bytes, waiting while the printer (or the FIFO's reader) takes
  // none, up to the printer timeout.
  void writeWaiting(std::string_view bytes);
  void writeToFile(std::string_view bytes);

  std::string path_;
  DataBaseFileTest isDataBaseFile_;
  std::chrono::milliseconds timeout_;
  int fd_ = -1;
  Kind openKind_ = Kind::absent;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_LINE_PRINTER_H_
