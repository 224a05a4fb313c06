// The display used when standard output is a file or a pipe: the printed
// flow as plain UTF-8 text, without escape sequences.
//
// Contract (scripted runs and the end-to-end tests rely on it):
// - every character, in the order written, as the screen shows it (code
//   page 437 glyphs in UTF-8; control codes as their glyphs, never raw);
// - one "\n" per line break, including the break of a wrapped line, typed
//   lines too (a line that ends in column 80 leaves its break pending);
// - clearing the screen or moving the cursor writes "\n" when the current
//   output line is not empty, and nothing else;
// - a line typed in line entry is written once, as finished, when Enter is
//   pressed; the editing that made it is not;
// - the bell writes nothing;
// - the text is written in one piece at each flush (before every wait for a
//   key) and when the display is destroyed.
#ifndef KORVID_PLATFORM_STREAM_DISPLAY_H_
#define KORVID_PLATFORM_STREAM_DISPLAY_H_

#include "platform/display.h"
#include "platform/transcript.h"

namespace korvid {

class StreamDisplay : public Display, public TranscriptFlow {
 public:
  explicit StreamDisplay(int fd) : fd_(fd) {}
  ~StreamDisplay() override { flush(); }
  StreamDisplay(const StreamDisplay&) = delete;
  StreamDisplay& operator=(const StreamDisplay&) = delete;

  // The stream is a transcript of the printed flow; it has no cells, no
  // cursor and no bell.
  TranscriptFlow* transcriptFlow() override { return this; }
  void flush() override;
  int outputError() const override { return outputError_; }

  void character(uint8_t code) override { transcript_.character(code); }
  void lineBreak() override { transcript_.lineBreak(); }
  void typedLine(std::string_view text) override { transcript_.typedLine(text); }
  void jump() override { transcript_.jump(); }

 private:
  int fd_;
  int outputError_ = 0;
  Transcript transcript_{TranscriptText::utf8};
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_STREAM_DISPLAY_H_
