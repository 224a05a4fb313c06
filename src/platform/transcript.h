// The printed flow as plain text: characters in the order written, one "\n"
// per line break, a typed line once when finished, and a "\n" for a jump
// (clear or cursor move) only when the current line is not empty. Kept in
// code page 437; the stream display turns it into UTF-8.
#ifndef KORVID_PLATFORM_TRANSCRIPT_H_
#define KORVID_PLATFORM_TRANSCRIPT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace korvid {

class Transcript {
 public:
  void character(uint8_t code) { text_ += static_cast<char>(code), lineEmpty_ = false; }
  void lineBreak() { text_ += '\n', lineEmpty_ = true; }
  void typedLine(std::string_view line) {
    text_ += line;
    if (!line.empty()) lineEmpty_ = false;
  }
  void jump() {
    if (!lineEmpty_) lineBreak();
  }

  const std::string& text() const { return text_; }
  // Hands over what has accumulated and starts empty again.
  std::string take() { return std::exchange(text_, std::string()); }

 private:
  std::string text_;
  bool lineEmpty_ = true;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_TRANSCRIPT_H_
