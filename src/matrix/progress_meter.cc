#include "matrix/progress_meter.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace korvid {
namespace {

using std::chrono::steady_clock;

constexpr steady_clock::duration kQuietStart = std::chrono::seconds(1);
// Often enough to see it move, seldom enough to cost nothing.
constexpr steady_clock::duration kRedrawInterval = std::chrono::milliseconds(250);

// Carriage return, and erase to the end of the line.
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kEraseToEnd = "\x1b[K";

// "1 row", "2 rows", "0 rows".
std::string rows(long long count) {
  return std::to_string(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

ProgressMeter::ProgressMeter(std::ostream& err, bool shown, ProgressClock clock,
                             ProgressWidth width)
    : err_(err),
      shown_(shown),
      clock_(std::move(clock)),
      width_(std::move(width)),
      start_(shown_ ? clock_() : steady_clock::time_point()) {}

void ProgressMeter::rowsDone(long long count) {
  rows_ += count;
  if (!shown_ || count == 0) return;
  steady_clock::time_point now = clock_();
  if (now - start_ <= kQuietStart) return;
  if (everDrawn_ && now - lastDrawn_ < kRedrawInterval) return;
  draw(now);
}

void ProgressMeter::clear() {
  if (!onScreen_) return;
  err_ << kLineStart << kEraseToEnd << std::flush;
  onScreen_ = false;
}

void ProgressMeter::finish() {
  if (!everDrawn_) return;
  draw(clock_());
  err_ << "\n" << std::flush;
  onScreen_ = false;
}

void ProgressMeter::draw(steady_clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - start_).count();
  long long perSecond =
      seconds > 0 ? static_cast<long long>(static_cast<double>(rows_) / seconds + 0.5) : 0;
  std::string done = rows(rows_) + " done";
  std::string text = "korvid-matrix: " + done + ", " + rows(perSecond) + " per second";
  if (int columns = width_ ? width_() : 0; columns > 0) {
    // Short of the last column, where the cursor would wait to wrap: the
    // figures without the tool's name, then the rows alone, then cut.
    auto room = static_cast<std::size_t>(columns - 1);
    if (text.size() > room) text = done + ", " + rows(perSecond) + " per second";
    if (text.size() > room) text = done;
    text.resize(std::min(text.size(), room));
  }
  err_ << kLineStart << text << kEraseToEnd << std::flush;
  lastDrawn_ = now;
  everDrawn_ = true;
  onScreen_ = true;
}

}  // namespace korvid
