// The keyboard side of the console: the type-ahead queue and the keys the
// console acts on by itself as soon as it sees them.
#include "console/fatal_error.h"
#include "console/screen_output.h"

namespace korvid {
namespace {

// Terminal keys standing in for PC keys that a terminal cannot send.
constexpr KeyPress kCtrlPrtSc = characterKey(16);    // Ctrl+P
constexpr KeyPress kCtrlBreak = characterKey(3);     // Ctrl+C
constexpr KeyPress kCtrlNumLock = characterKey(19);  // Ctrl+S

}  // namespace

void Console::acceptKey(KeyPress key) {
  if (key == kCtrlBreak) {
    breakPending_ = true;
  } else if (pausePending_) {
    // The key that ends a pause is swallowed; Ins (a shift state on the PC
    // keyboard) does not end it.
    if (key != scanKey(scan::insert)) pausePending_ = false;
  } else if (key == kCtrlNumLock) {
    pausePending_ = true;
  } else if (key == kCtrlPrtSc) {
    togglePrinterEcho();
    typeAhead_.push_back(scanKey(scan::ctrlPrtSc));
  } else {
    typeAhead_.push_back(key);
  }
}

void Console::pumpInput(bool wait) {
  // Keys after a break are left where they are: the break acts first.
  while (!breakPending_) {
    std::optional<KeyPress> key = keys_.nextKey(false);
    if (!key) break;
    acceptKey(*key);
  }
  for (;;) {
    if (breakPending_) {
      breakPending_ = false;
      pausePending_ = false;
      typeAhead_.clear();
      throw BreakRequest();
    }
    if (!pausePending_ && (!wait || !typeAhead_.empty())) return;
    showOutput();
    // A wait that a signal ended without a key (the terminal was resized,
    // the program continued after a stop) goes round: the flush redraws the
    // screen before the next wait.
    if (std::optional<KeyPress> key = keys_.nextKey(true)) acceptKey(*key);
  }
}

KeyPress Console::readKey() {
  flush();
  pumpInput(true);
  KeyPress key = typeAhead_.front();
  typeAhead_.pop_front();
  return key;
}

std::optional<KeyPress> Console::pollKey() {
  flush();
  if (typeAhead_.empty()) return std::nullopt;
  KeyPress key = typeAhead_.front();
  typeAhead_.pop_front();
  return key;
}

void Console::waitForInput() {
  flush();
  pumpInput(true);
}

}  // namespace korvid
