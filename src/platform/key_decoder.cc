#include "platform/key_decoder.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/numbering.h"

namespace korvid {
namespace {

constexpr uint8_t kEsc = 27, kEnter = 13, kLineFeed = 10, kBackspace = 8, kDeleteCode = 127;
// The PC's Ctrl+@ (Ctrl+2) has no character: code 0, scan code 3.
constexpr uint8_t kCtrlAtScan = 3;
constexpr uint8_t kAltOScan = 24;
constexpr std::size_t kMaxParameterBytes = 16;

// A key of the PC keyboard with its scan code plain and with Shift, Ctrl or
// Alt; 0 where the PC keyboard has no code for the combination (such keys are
// dropped: no read sees them).
struct PcKey {
  uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<PcKey, 12> kFunctionKeys = {{
    {59, 84, 94, 104},
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},
    {133, 135, 137, 139},
    {134, 136, 138, 140},
}};
constexpr const PcKey& functionKey(int number) { return numbered(kFunctionKeys, number); }

// Shift with a cursor key gives the plain key on the PC.
constexpr PcKey kHome{scan::home, scan::home, scan::ctrlHome, 0};
constexpr PcKey kUp{scan::up, scan::up, 0, 0};
constexpr PcKey kPageUp{scan::pageUp, scan::pageUp, 132, 0};
constexpr PcKey kLeft{scan::left, scan::left, scan::ctrlLeft, 0};
constexpr PcKey kRight{scan::right, scan::right, scan::ctrlRight, 0};
constexpr PcKey kEnd{scan::end, scan::end, scan::ctrlEnd, 0};
constexpr PcKey kDown{scan::down, scan::down, 0, 0};
constexpr PcKey kPageDown{scan::pageDown, scan::pageDown, 118, 0};
constexpr PcKey kInsert{scan::insert, scan::insert, 0, 0};
constexpr PcKey kDelete{scan::del, scan::del, 0, 0};

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8).
constexpr int kShiftModifier = 2, kCtrlModifier = 5, kCtrlShiftModifier = 6;

// The modifier with Alt added (the Esc in front of an rxvt sequence).
int withAlt(int modifier) { return ((modifier - 1) | 2) + 1; }

// The PC keyboard ranks Alt above Ctrl above Shift.
std::optional<KeyPress> pcKey(const PcKey& key, int modifier) {
  if (modifier < 1 || modifier > 16) return std::nullopt;
  int bits = modifier - 1;
  uint8_t code = (bits & 10) ? key.alt : (bits & 4) ? key.ctrl : (bits & 1) ? key.shift : key.plain;
  if (code == 0) return std::nullopt;
  return scanKey(code);
}

// "ESC [ n ~" keys (VT220, xterm, rxvt and the Linux console). 25 to 34 are
// the shifted F3 to F10 of rxvt and the Linux console (F13 to F20 of VT220).
struct TildeKey {
  int number;
  const PcKey* key;
  bool shifted;
};
constexpr std::array<TildeKey, 28> kTildeKeys = {{
    {1, &kHome, false},
    {2, &kInsert, false},
    {3, &kDelete, false},
    {4, &kEnd, false},
    {5, &kPageUp, false},
    {6, &kPageDown, false},
    {7, &kHome, false},
    {8, &kEnd, false},
    {11, &functionKey(1), false},
    {12, &functionKey(2), false},
    {13, &functionKey(3), false},
    {14, &functionKey(4), false},
    {15, &functionKey(5), false},
    {17, &functionKey(6), false},
    {18, &functionKey(7), false},
    {19, &functionKey(8), false},
    {20, &functionKey(9), false},
    {21, &functionKey(10), false},
    {23, &functionKey(11), false},
    {24, &functionKey(12), false},
    {25, &functionKey(3), true},
    {26, &functionKey(4), true},
    {28, &functionKey(5), true},
    {29, &functionKey(6), true},
    {31, &functionKey(7), true},
    {32, &functionKey(8), true},
    {33, &functionKey(9), true},
    {34, &functionKey(10), true},
}};

// The key named by the final letter of "ESC [ ... x" or "ESC O ... x".
const PcKey* letterKey(uint8_t final) {
  switch (final) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'P': return &functionKey(1);
    case 'Q': return &functionKey(2);
    case 'R': return &functionKey(3);
    case 'S': return &functionKey(4);
    default: return nullptr;
  }
}

// rxvt's Shift (ESC [ a..d) and Ctrl (ESC O a..d) arrows.
const PcKey* rxvtArrow(uint8_t final) {
  switch (final) {
    case 'a': return &kUp;
    case 'b': return &kDown;
    case 'c': return &kRight;
    case 'd': return &kLeft;
    default: return nullptr;
  }
}

// The keypad in application mode (ESC O x).
std::optional<KeyPress> keypadKey(uint8_t final) {
  if (final == 'M') return characterKey(kEnter);
  if (final == 'X') return characterKey('=');
  if (final >= 'p' && final <= 'y') return characterKey(static_cast<uint8_t>('0' + (final - 'p')));
  constexpr std::string_view operators = "*+,-./";  // ESC O j .. ESC O o
  if (final >= 'j' && final <= 'o')
    return characterKey(static_cast<uint8_t>(operators[final - 'j']));
  return std::nullopt;
}

// Alt with a letter, a digit, - or = (ESC and the character).
std::optional<KeyPress> altKey(uint8_t c) {
  constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr uint8_t rowStarts[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  for (std::size_t r = 0; r < 3; ++r) {
    std::size_t at = rows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return scanKey(static_cast<uint8_t>(rowStarts[r] + at));
  }
  if (c >= '1' && c <= '9') return scanKey(static_cast<uint8_t>(120 + (c - '1')));
  if (c == '0') return scanKey(129);
  if (c == '-') return scanKey(130);
  if (c == '=') return scanKey(131);
  return std::nullopt;
}

// The numbers of "1;5": empty ones are 1 (the default); nothing when the
// text holds anything but digits and semicolons (private sequences).
std::optional<std::vector<int>> numbersOf(std::string_view parameters) {
  std::vector<int> numbers{0};
  bool digits = false;
  for (char c : parameters) {
    if (c == ';') {
      if (!digits) numbers.back() = 1;
      numbers.push_back(0);
      digits = false;
    } else if (c >= '0' && c <= '9') {
      if (numbers.back() > 9999) return std::nullopt;
      numbers.back() = numbers.back() * 10 + (c - '0');
      digits = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) numbers.back() = 1;
  return numbers;
}

}  // namespace

std::optional<KeyPress> KeyDecoder::take() {
  if (keys_.empty()) return std::nullopt;
  KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::feed(uint8_t byte) {
  if (lineFeedIsEnter_ && byte == kLineFeed && afterCarriageReturn_ && state_ == State::ground) {
    afterCarriageReturn_ = false;  // the LF of CR LF
    return;
  }
  afterCarriageReturn_ = false;
  switch (state_) {
    case State::ground: ground(byte); break;
    case State::escape: escape(byte); break;
    case State::csi:
    case State::linuxFunction:
    case State::ss3: sequence(byte); break;
    case State::utf8: utf8(byte); break;
  }
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::escape;
  } else if (byte == '\r') {
    emit(characterKey(kEnter));
    afterCarriageReturn_ = true;
  } else if (byte == kLineFeed) {
    emit(characterKey(lineFeedIsEnter_ ? kEnter : kLineFeed));
  } else if (byte == 0) {
    emit(scanKey(kCtrlAtScan));
  } else if (byte == kDeleteCode) {
    emit(characterKey(kBackspace));  // what a terminal's Backspace key sends
  } else if (byte < 0x80) {
    emit(characterKey(byte));
  } else {
    startUtf8(byte);
  }
}

void KeyDecoder::escape(uint8_t byte) {
  if (byte == kEsc) {
    // ESC ESC may begin an Alt sequence of rxvt (ESC ESC [ A); a third Esc
    // settles the first as the Esc key.
    if (doubledEscape_) emit(characterKey(kEsc));
    doubledEscape_ = true;
    return;
  }
  state_ = State::ground;
  parameters_.clear();
  overlong_ = false;
  altSequence_ = false;
  if ((byte == '[' || byte == 'O') && doubledEscape_)
    altSequence_ = true;
  else if (doubledEscape_)
    emit(characterKey(kEsc));
  doubledEscape_ = false;
  if (byte == '[') {
    state_ = State::csi;
  } else if (byte == 'O') {
    state_ = State::ss3;
  } else if (byte < 0x20 || byte == kDeleteCode) {
    emit(characterKey(kEsc));
    ground(byte);
  } else if (byte >= 0x80) {
    altCharacter_ = true;
    startUtf8(byte);
  } else if (auto key = altKey(byte)) {
    emit(*key);
  }
  // Alt with other punctuation has no PC code: both bytes are dropped.
}

void KeyDecoder::sequence(uint8_t byte) {
  if (state_ == State::linuxFunction) {
    state_ = State::ground;
    if (byte >= 'A' && byte <= 'E') {
      emit(*pcKey(functionKey(byte - 'A' + 1), 1));
    } else if (byte < 0x20 || byte >= kDeleteCode) {
      ground(byte);
    }
    return;
  }
  if (state_ == State::csi && byte == '[' && parameters_.empty()) {
    state_ = State::linuxFunction;
  } else if (byte >= 0x20 && byte <= 0x3F && !(state_ == State::csi && byte == '$')) {
    if (parameters_.size() < kMaxParameterBytes) {
      parameters_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if ((byte >= 0x40 && byte <= 0x7E) || (state_ == State::csi && byte == '$')) {
    State finished = state_;
    state_ = State::ground;
    if (overlong_) return;
    if (finished == State::csi) {
      finishCsi(byte);
    } else {
      finishSs3(byte);
    }
  } else {
    abandon(byte);
  }
}

void KeyDecoder::abandon(uint8_t byte) {
  state_ = State::ground;
  ground(byte);
}

void KeyDecoder::finishCsi(uint8_t final) {
  std::optional<std::vector<int>> numbers = numbersOf(parameters_);
  if (!numbers) return;
  auto modified = [this](int modifier) { return altSequence_ ? withAlt(modifier) : modifier; };
  int second = numbers->size() > 1 ? (*numbers)[1] : 1;
  std::optional<KeyPress> key;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    int modifier = final == '~'   ? second
                   : final == '$' ? kShiftModifier
                   : final == '^' ? kCtrlModifier
                                  : kCtrlShiftModifier;
    for (const TildeKey& tilde : kTildeKeys) {
      if (tilde.number != numbers->front()) continue;
      // A shifted key already carries Shift; further modifiers rank above it.
      key = pcKey(*tilde.key, modified(tilde.shifted && modifier == 1 ? kShiftModifier : modifier));
    }
  } else if (const PcKey* letter = letterKey(final)) {
    key = pcKey(*letter, modified(second));
  } else if (const PcKey* arrow = rxvtArrow(final); arrow && parameters_.empty()) {
    key = pcKey(*arrow, modified(kShiftModifier));
  } else if (final == 'Z' && second <= kShiftModifier && !altSequence_) {
    key = scanKey(scan::shiftTab);
  }
  if (key) emit(*key);
}

void KeyDecoder::finishSs3(uint8_t final) {
  std::optional<std::vector<int>> numbers = numbersOf(parameters_);
  if (!numbers) return;
  // Old xterms send the modifier alone: ESC O 5 P.
  int modifier = parameters_.empty() ? 1 : numbers->back();
  if (altSequence_) modifier = withAlt(modifier);
  std::optional<KeyPress> key;
  if (const PcKey* letter = letterKey(final)) {
    key = pcKey(*letter, modifier);
  } else if (const PcKey* arrow = rxvtArrow(final)) {
    key = pcKey(*arrow, altSequence_ ? withAlt(kCtrlModifier) : kCtrlModifier);
  } else if (parameters_.empty() && !altSequence_) {
    key = keypadKey(final);
  }
  if (key) emit(*key);
}

void KeyDecoder::startUtf8(uint8_t byte) {
  if (!utf8_.start(byte)) {
    altCharacter_ = false;
    emit(kUnknownCharacterKey);
    return;
  }
  state_ = State::utf8;
}

void KeyDecoder::utf8(uint8_t byte) {
  if (!utf8_.add(byte)) {
    state_ = State::ground;
    if (!altCharacter_) emit(kUnknownCharacterKey);
    altCharacter_ = false;
    ground(byte);
    return;
  }
  if (!utf8_.complete()) return;
  state_ = State::ground;
  if (altCharacter_) {
    altCharacter_ = false;
    return;
  }
  // Control codes are keys of their own; a glyph that stands for one on the
  // PC screen (a smiling face, an arrow) types no character.
  std::optional<uint8_t> code = unicodeToCp437(utf8_.character());
  emit(code && *code >= 0x20 && *code != kDeleteCode ? characterKey(*code) : kUnknownCharacterKey);
}

void KeyDecoder::expire() {
  switch (state_) {
    case State::escape:
      if (doubledEscape_) emit(characterKey(kEsc));
      emit(characterKey(kEsc));
      break;
    case State::ss3:
      if (parameters_.empty()) emit(scanKey(kAltOScan));  // ESC O and nothing: Alt+O
      break;
    case State::utf8:
      if (!altCharacter_) emit(kUnknownCharacterKey);
      break;
    case State::ground:
    case State::csi:
    case State::linuxFunction: break;
  }
  state_ = State::ground;
  altCharacter_ = false;
  doubledEscape_ = false;
}

}  // namespace korvid
