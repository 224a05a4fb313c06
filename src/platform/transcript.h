// The printed flow as plain text: characters in the order written, one "\n"
// per line break, a typed line once when finished (wrapped at column 80),
// and a "\n" for a jump (clear or cursor move) only when the current line is
// not empty. Kept in
// code page 437, or as the characters' glyphs in UTF-8 for the stream
// display (there a character of code 10 shows as its glyph, not as a line
// break).
#ifndef KORVID_PLATFORM_TRANSCRIPT_H_
#define KORVID_PLATFORM_TRANSCRIPT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/display.h"

namespace korvid {

enum class TranscriptText { cp437, utf8 };

class Transcript {
 public:
  explicit Transcript(TranscriptText kind = TranscriptText::cp437)
      : utf8_(kind == TranscriptText::utf8) {}

  void character(uint8_t code) {
    if (utf8_)
      appendUtf8(text_, cp437ToUnicode(code));
    else
      text_ += static_cast<char>(code);
    ++column_;
  }
  void lineBreak() { text_ += '\n', column_ = 0; }
  // The console breaks printed text itself; a typed line arrives whole and
  // wraps here, lazily as on the screen: a character that finds the line
  // full of 80 starts the next one.
  void typedLine(std::string_view line) {
    for (char c : line) {
      if (column_ >= kScreenColumns) lineBreak();
      character(static_cast<uint8_t>(c));
    }
  }
  void jump() {
    if (column_ > 0) lineBreak();
  }

  const std::string& text() const { return text_; }
  // Hands over what has accumulated and starts empty again.
  std::string take() { return std::exchange(text_, std::string()); }

 private:
  bool utf8_;
  std::string text_;
  int column_ = 0;  // characters on the current line
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_TRANSCRIPT_H_
