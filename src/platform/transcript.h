// The printed flow as plain text: characters in the order written, one "\n"
// per line break, a typed line once when finished, and a "\n" for a jump
// (clear or cursor move) only when the current line is not empty. Kept in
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

namespace korvid {

enum class TranscriptText { cp437, utf8 };

class Transcript {
 public:
  explicit Transcript(TranscriptText kind = TranscriptText::cp437) : utf8_(kind == TranscriptText::utf8) {}

  void character(uint8_t code) {
    if (utf8_)
      appendUtf8(text_, cp437ToUnicode(code));
    else
      text_ += static_cast<char>(code);
    lineEmpty_ = false;
  }
  void lineBreak() { text_ += '\n', lineEmpty_ = true; }
  void typedLine(std::string_view line) {
    text_ += utf8_ ? cp437ToUtf8(line) : std::string(line);
    if (!line.empty()) lineEmpty_ = false;
  }
  void jump() {
    if (!lineEmpty_) lineBreak();
  }

  const std::string& text() const { return text_; }
  // Hands over what has accumulated and starts empty again.
  std::string take() { return std::exchange(text_, std::string()); }

 private:
  bool utf8_;
  std::string text_;
  bool lineEmpty_ = true;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_TRANSCRIPT_H_
