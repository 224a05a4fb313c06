// The classic console view: the program's own dialogue, from the title to
// the closing line, on a screen of 25 by 80 cells that the page draws, with
// keys from the page's key events, a printer whose paper is a text the page
// offers for download, and the browser's clock.
//
// A wait for a key gives control back to the browser until the page hands a
// key over (Asyncify unwinds and later rewinds the C++ stack), so the
// dialogue's code runs as it does in a terminal.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/main_dialogue.h"
#include "platform/cp437.h"

namespace {

// The page's side (page.js sets Module.korvidConsole). Characters travel as
// Unicode code points; keys as a code point (a key with a character) or as
// kScanKeyBase plus the PC scan code, and -1 for none yet.
EM_JS(void, pagePutCell, (int row, int column, int character),
      { Module.korvidConsole.putCell(row, column, character); });
EM_JS(void, pageScrollUp, (), { Module.korvidConsole.scrollUp(); });
EM_JS(void, pageClear, (), { Module.korvidConsole.clear(); });
EM_JS(void, pagePlaceCursor, (int row, int column, int shape),
      { Module.korvidConsole.placeCursor(row, column, shape); });
EM_JS(void, pageBell, (), { Module.korvidConsole.bell(); });
EM_JS(void, pageShow, (), { Module.korvidConsole.show(); });
EM_JS(int, pageTakeKey, (), { return Module.korvidConsole.takeKey(); });
EM_ASYNC_JS(int, pageAwaitKey, (), { return await Module.korvidConsole.awaitKey(); });
EM_JS(void, pageEnded, (int status, const char* cause),
      { Module.korvidConsole.ended(status, UTF8ToString(cause)); });
EM_JS(void, pagePrint, (const char* text), { Module.korvidConsole.print(UTF8ToString(text)); });

constexpr int kScanKeyBase = 0x1000000;

// A cell screen: the cells go to the page as they change.
class BrowserDisplay : public korvid::Display, public korvid::CellScreen {
 public:
  korvid::CellScreen* cellScreen() override { return this; }
  void putCell(int row, int column, uint8_t code) override {
    pagePutCell(row, column, static_cast<int>(korvid::cp437ToUnicode(code)));
  }
  void scrollUp() override { pageScrollUp(); }
  void clearAll() override { pageClear(); }
  void placeCursor(int row, int column, korvid::CursorShape shape) override {
    pagePlaceCursor(row, column, static_cast<int>(shape));
  }
  void bell() override { pageBell(); }
  void flush() override { pageShow(); }
};

// A character the code page lacks is no key the PC keyboard could type: it
// is dropped, and the wait goes on.
std::optional<korvid::KeyPress> pageKey(int key) {
  if (key < 0) return std::nullopt;
  if (key >= kScanKeyBase) return korvid::scanKey(static_cast<uint8_t>(key - kScanKeyBase));
  if (key < 32 || key == 127) return korvid::characterKey(static_cast<uint8_t>(key));
  if (std::optional<uint8_t> code = korvid::unicodeToCp437(static_cast<char32_t>(key)))
    return korvid::characterKey(*code);
  return std::nullopt;
}

class BrowserKeys : public korvid::KeySource {
 public:
  std::optional<korvid::KeyPress> nextKey(bool wait) override {
    if (!wait) return pageKey(pageTakeKey());
    // A dropped character returns nothing, which the console takes as a
    // wait that ended without a key and waits again.
    return pageKey(pageAwaitKey());
  }
};

// A printer that is always there and ready: what it is sent becomes the
// session's hardcopy, which the page offers as a text file.
class BrowserPrinter : public korvid::PrinterPort {
 public:
  bool adapterPresent() override { return true; }
  uint8_t status() override { return 0x90; }  // not busy, selected
  void send(std::string_view bytes) override {
    pagePrint(korvid::printerTextToUtf8(bytes).c_str());
  }
};

}  // namespace

int main() {
  BrowserDisplay display;
  BrowserKeys keys;
  BrowserPrinter printer;
  korvid::SystemClock clock;
  korvid::Machine machine{
      display, keys, printer, clock, korvid::DataDirectory("/data"), korvid::ProcessFacts{}};
  korvid::RunEnd end = korvid::runProgram(machine);
  // The file behind a fatal error, which a terminal's user reads below the
  // screen, stands beside it.
  pageEnded(end.status, end.cause.c_str());
  return end.status;
}
