// Turns the bytes a terminal or a byte stream sends into PC key presses:
// the escape sequences of xterm, VT220, rxvt and the Linux console become
// scan codes, UTF-8 characters become code page 437 codes. Pure: bytes in,
// key presses out; the caller reads the bytes and keeps the time.
#ifndef KORVID_PLATFORM_KEY_DECODER_H_
#define KORVID_PLATFORM_KEY_DECODER_H_

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/cp437.h"
#include "platform/key_source.h"

namespace korvid {

// How long a terminal takes at most between the bytes of one escape
// sequence; an Esc followed by nothing for this long is the Esc key.
inline constexpr int kEscapeTimeoutMs = 50;

// The key of a character that code page 437 lacks (or of bytes that are no
// UTF-8): it has no character, and line entry refuses it.
inline constexpr KeyPress kUnknownCharacterKey = scanKey(0);

class KeyDecoder {
 public:
  // With lineFeedIsEnter (a byte stream), CR, LF and CR LF are each one
  // Enter; otherwise (a terminal) CR is Enter and LF is Ctrl+J.
  explicit KeyDecoder(bool lineFeedIsEnter = false) : lineFeedIsEnter_(lineFeedIsEnter) {}

  void feed(uint8_t byte);
  // No byte has followed within the escape timeout, or the input has ended:
  // a held Esc is the Esc key, an unfinished sequence is dropped whole and an
  // unfinished UTF-8 character is an unknown character.
  void expire();
  // Whether the decoder holds the start of a sequence or character.
  bool holding() const { return state_ != State::ground; }
  // The next finished key press.
  std::optional<KeyPress> take();

 private:
  enum class State { ground, escape, csi, linuxFunction, ss3, utf8 };

  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void sequence(uint8_t byte);
  void utf8(uint8_t byte);
  void startUtf8(uint8_t byte);
  // Drops the held bytes and decodes `byte` on its own.
  void abandon(uint8_t byte);
  void finishCsi(uint8_t final);
  void finishSs3(uint8_t final);
  void emit(KeyPress key) { keys_.push_back(key); }

  bool lineFeedIsEnter_;
  bool afterCarriageReturn_ = false;
  State state_ = State::ground;
  std::string parameters_;  // of the escape sequence being read
  bool overlong_ = false;   // the sequence has too many parameter bytes to be a key
  // The UTF-8 character being read.
  Utf8Decoder utf8_;
  bool altCharacter_ = false;   // Esc came first: Alt with a character PC keys lack
  bool doubledEscape_ = false;  // ESC ESC seen
  bool altSequence_ = false;    // the sequence being read followed ESC ESC
  std::deque<KeyPress> keys_;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_KEY_DECODER_H_
