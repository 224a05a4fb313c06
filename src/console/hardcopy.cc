/*
 * Leads the user to a ready printer and a switched-on echo, and turns echoed output into printer
 * bytes. One loop repeats the printer check until it passes, the user declines or there is no
 * adapter; a second waits for Ctrl+PrtSc. The console itself toggles the echo when it accepts that
 * key, so the loop only watches for it to come by. PrinterEcho keeps count of the paper line
 * across its calls.
 */
#include "console/hardcopy.h"

#include <string>

#include "console/screen_output.h"
#include "dialogue/keyboard.h"

namespace korvid {
namespace {

constexpr int kPaperWidth = 80;  // printable characters per printed line
constexpr std::string_view kPaperLineEnd = "\r\n";

// The status bits the program looks at, and the ready value.
constexpr uint8_t kStatusMask = kPrinterNotBusy | kPrinterPaperEnd;
constexpr uint8_t kReady = kPrinterNotBusy;

// Expects a masked status that is not the ready value; default is then left with both bits set.
std::string_view statusMessage(uint8_t printerStatus) {
  switch (printerStatus) {
    case 0: return "Printer not ready!";
    case kPrinterPaperEnd: return "Printer Out of Paper!";
    default: return "Printer not on!";  // not busy, yet paper end
  }
}

// The next key text from pollKey, sleeping in waitForInput between empty
// polls.
std::string nextPolledKey(Console& console) {
  std::string key = pollKey(console);
  while (key.empty()) {
    console.waitForInput();
    key = pollKey(console);
  }
  return key;
}

}  // namespace

void PrinterEcho::appendCharacter(std::string& bytes, char code) {
  bytes += code;
  // From column 0, a typed line of 100 characters goes out as 80, CR LF and 20, and leaves column_
  // at 20.
  if (++column_ == kPaperWidth) {
    bytes += kPaperLineEnd;
    column_ = 0;
  }
}

void PrinterEcho::character(uint8_t code) {
  std::string bytes;
  appendCharacter(bytes, static_cast<char>(code));
  printer_.send(bytes);
}

void PrinterEcho::lineBreak() {
  printer_.send(kPaperLineEnd);
  column_ = 0;
}

void PrinterEcho::typedLine(std::string_view text) {
  std::string bytes;
  for (char c : text) appendCharacter(bytes, c);
  if (!bytes.empty()) printer_.send(bytes);
}

void offerHardcopy(Console& console, PrinterPort& printer) {
  if (!askYesNo(console, "*DO YOU WANT HARDCOPY FOR THIS SESSION*?", true)) return;
  for (;;) {
    if (!printer.adapterPresent()) {
      console.printText(printer.absence() == PrinterAbsence::dataBaseFile
                            ? "No printer: KORVID_PRINTER names a data base file!"
                            : "No printer adapter present!",
                        Separator::endOfLine);
      console.beep();
      return;
    }
    uint8_t printerStatus = printer.status() & kStatusMask;
    if (printerStatus == kReady) break;
    console.printText(statusMessage(printerStatus), Separator::endOfLine);
    console.beep();
    console.endLine();
    if (!askYesNo(console, "Still want hardcopy for this session?", true)) return;
    console.printText("Hit any key when ready", Separator::endOfLine);
    waitForKey(console);
  }
  for (;;) {
    console.endLine();
    console.printText("*SIMULTANEOUSLY DEPRESS Ctrl + PrtSc KEYS*", Separator::endOfLine);
    std::string key = nextPolledKey(console);
    // The length test is needed because scan code 114 is also the code of the letter r, whose key
    // text is a single byte.
    if (key.size() >= 2 && static_cast<uint8_t>(key.back()) == scan::ctrlPrtSc) return;
  }
}

}  // namespace korvid
