// Hardcopy: the printer check at the start of a run and before every further
// isolate, and the echo of the screen to the printer while the user has
// switched it on with Ctrl+PrtSc.
#ifndef KORVID_CONSOLE_HARDCOPY_H_
#define KORVID_CONSOLE_HARDCOPY_H_

#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/printer_port.h"

namespace korvid {

class Console;

// Asks whether hardcopy is wanted, checks the printer, and asks for
// Ctrl+PrtSc until it is pressed. Returns with the cursor in column 1.
void offerHardcopy(Console& console, PrinterPort& printer);

// The echo: characters as they are shown, line breaks as CR LF, the
// printer's own line end after 80 printable characters, a typed line whole.
class PrinterEcho : public PrintFlow {
 public:
  explicit PrinterEcho(PrinterPort& printer) : printer_(printer) {}
  void character(uint8_t code) override;
  void lineBreak() override;
  void typedLine(std::string_view text) override;

 private:
  // The character, and the printer's own line end when it fills the line.
  void appendCharacter(std::string& bytes, char code);

  PrinterPort& printer_;
  int column_ = 0;  // printable characters on the current paper line
};

}  // namespace korvid

#endif  // KORVID_CONSOLE_HARDCOPY_H_
