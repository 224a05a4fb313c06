// An input stream buffer that hands its text out a few bytes at a time, as a
// pipe does, and tells each time it is asked for more.
#ifndef KORVID_TESTS_PIECEWISE_INPUT_H_
#define KORVID_TESTS_PIECEWISE_INPUT_H_

#include <algorithm>
#include <functional>
#include <streambuf>
#include <string>

namespace korvid {

class PiecewiseInput : public std::streambuf {
 public:
  // `onRead` runs before each piece is handed out.
  PiecewiseInput(std::string text, std::size_t piece, std::function<void()> onRead = {})
      : text_(std::move(text)), piece_(piece), onRead_(std::move(onRead)) {}

  // The bytes handed out so far.
  std::size_t delivered() const { return delivered_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (delivered_ == text_.size()) return traits_type::eof();
    if (onRead_) onRead_();
    char* start = text_.data() + delivered_;
    std::size_t size = std::min(piece_, text_.size() - delivered_);
    setg(start, start, start + size);
    delivered_ += size;
    return traits_type::to_int_type(*start);
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::function<void()> onRead_;
  std::size_t delivered_ = 0;
};

}  // namespace korvid

#endif  // KORVID_TESTS_PIECEWISE_INPUT_H_
