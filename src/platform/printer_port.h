// The first parallel printer: presence, status and the byte channel of the
// echo. The real port is the Linux line-printer device (or the printer named
// by KORVID_PRINTER); tests use a double.
#ifndef KORVID_PLATFORM_PRINTER_PORT_H_
#define KORVID_PLATFORM_PRINTER_PORT_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace korvid {

// The bits of the adapter's status register that the program looks at; the
// others are of no meaning to it.
inline constexpr uint8_t kPrinterNotBusy = 0x80;   // bit 7
inline constexpr uint8_t kPrinterPaperEnd = 0x20;  // bit 5

// Why adapterPresent() is false: no printer there at all, or a printer path
// that names one of the program's own data base files.
enum class PrinterAbsence { noAdapter, dataBaseFile };

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Whether a printer adapter is present at all.
  virtual bool adapterPresent() = 0;
  // When adapterPresent() is false, why.
  virtual PrinterAbsence absence() const { return PrinterAbsence::noAdapter; }
  // The adapter's status register: kPrinterNotBusy set when not busy,
  // kPrinterPaperEnd set at paper end.
  virtual uint8_t status() = 0;
  // Sends code page 437 bytes (CR LF line ends already made). Opens the
  // device on first use. Throws RunTimeError with the device's error code
  // ("Device unavailable", "Device timeout", "Out of paper", ...) on failure.
  virtual void send(std::string_view bytes) = 0;

  // What send() runs now and then while the printer takes no data: the
  // program looks at the keyboard there, as during a long load, so that a
  // break acts during the wait. What it throws ends the wait and the send.
  void setWaitAction(std::function<void()> action) { waitAction_ = std::move(action); }

 protected:
  void whileWaiting() const {
    if (waitAction_) waitAction_();
  }

 private:
  std::function<void()> waitAction_;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_PRINTER_PORT_H_
