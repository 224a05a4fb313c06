// The progress of a long batch on a terminal: one line on standard error,
// the rows done and the rows per second, redrawn as the rows go once the run
// has taken longer than a second. Nothing at all when it is not shown (when
// standard error is not a terminal), so that scripts see no difference.
#ifndef KORVID_MATRIX_PROGRESS_METER_H_
#define KORVID_MATRIX_PROGRESS_METER_H_

#include <chrono>
#include <functional>
#include <iosfwd>

namespace korvid {

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;
// The columns of the terminal the line is drawn on, asked at every drawing
// (the terminal may be resized); 0 when not known.
using ProgressWidth = std::function<int()>;

class ProgressMeter {
 public:
  // The run starts now, by `clock`. The line is fitted to `width` when it
  // is given: a line as wide as the terminal would wrap, and every redraw
  // would leave the wrapped part behind.
  ProgressMeter(std::ostream& err, bool shown, ProgressClock clock, ProgressWidth width = {});

  // One more row done, or `count` more (a block of rows written at once);
  // draws the line when due.
  void rowDone() { rowsDone(1); }
  void rowsDone(long long count);
  // Takes the line off the terminal, so that a message written next starts
  // a line of its own; the next row due draws it again.
  void clear();
  // Leaves the final figures on the line and ends it, if it was ever shown.
  void finish();

 private:
  void draw(std::chrono::steady_clock::time_point now);

  std::ostream& err_;
  bool shown_;
  ProgressClock clock_;
  ProgressWidth width_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
  long long rows_ = 0;
  bool everDrawn_ = false;
  bool onScreen_ = false;
};

}  // namespace korvid

#endif  // KORVID_MATRIX_PROGRESS_METER_H_
