// The progress line of long batches.
#include "matrix/progress_meter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korvid {
namespace {

using std::chrono::milliseconds;

// A clock that stands still until the test moves it.
struct StillClock {
  std::chrono::steady_clock::time_point now{};
  // The function returned reads this object through its pointer, so the clock has to outlive the
  // meter that uses it.
  ProgressClock reader() {
    return [this] { return now; };
  }
};

constexpr std::string_view kErase = "\x1b[K";

std::string line(const std::string& figures) {
  return "\rkorvid-matrix: " + figures + std::string(kErase);
}

TEST(ProgressMeterTest, ShowsRowsAndRateOnceTheRunHasTakenLongerThanASecond) {
  StillClock clock;
  std::ostringstream err;
  ProgressMeter progress(err, true, clock.reader());
  enum Action { kRow, kClear, kFinish };
  struct Step {
    int atMilliseconds;
    Action action;
    std::string written;
  } steps[] = {
      {0, kRow, ""},
      {1000, kRow, ""},  // a second, not longer
      {1001, kRow, line("3 rows done, 3 rows per second")},
      {1200, kRow, ""},  // drawn a moment ago
      {1251, kRow, line("5 rows done, 4 rows per second")},
      {1300, kClear, "\r" + std::string(kErase)},
      {1400, kClear, ""},  // nothing left to clear
      {1450, kRow, ""},    // drawn again when due
      {2000, kRow, line("7 rows done, 4 rows per second")},
      {4000, kFinish, line("7 rows done, 2 rows per second") + "\n"},
  };
  for (const Step& step : steps) {
    clock.now = std::chrono::steady_clock::time_point(milliseconds(step.atMilliseconds));
    // Emptied before each step, so that a step is compared with its own writing only.
    err.str("");
    if (step.action == kRow) progress.rowDone();
    if (step.action == kClear) progress.clear();
    if (step.action == kFinish) progress.finish();
    EXPECT_EQ(err.str(), step.written) << "at " << step.atMilliseconds << " ms";
  }
}

// Rows and rate take the singular separately. One row in 2.5 s is a rate of 0.4, shown as 0, which
// takes the plural.
TEST(ProgressMeterTest, OneRowIsCountedInTheSingular) {
  struct Case {
    int rows;
    int atMilliseconds;
    std::string written;
  } cases[] = {
      {1, 1500, line("1 row done, 1 row per second") + "\n"},
      {1, 2500, line("1 row done, 0 rows per second") + "\n"},
      {2, 2000, line("2 rows done, 1 row per second") + "\n"},
  };
  for (const Case& c : cases) {
    StillClock clock;
    std::ostringstream err;
    ProgressMeter progress(err, true, clock.reader());
    // These rows come at time zero, too early to be drawn, and only count.
    for (int row = 1; row < c.rows; ++row) progress.rowDone();
    clock.now = std::chrono::steady_clock::time_point(milliseconds(c.atMilliseconds));
    progress.rowDone();  // the last row, drawn
    err.str("");
    progress.finish();
    EXPECT_EQ(err.str(), c.written) << c.rows << " rows at " << c.atMilliseconds << " ms";
  }
}

// The line stays short of the terminal's last column, which would wrap it
// and leave a stale line at every redraw; the width is asked at every
// drawing, as the terminal may be resized.
TEST(ProgressMeterTest, TheLineIsFittedToTheTerminalsWidth) {
  struct Case {
    int columns;
    std::string figures;  // as drawn after "\r", before the erase
  } cases[] = {
      {0, "korvid-matrix: 12 rows done, 12 rows per second"},  // width not known
      {80, "korvid-matrix: 12 rows done, 12 rows per second"},
      {48, "korvid-matrix: 12 rows done, 12 rows per second"},  // 47 characters
      {47, "12 rows done, 12 rows per second"},
      {33, "12 rows done, 12 rows per second"},
      {32, "12 rows done"},
      {13, "12 rows done"},
      {12, "12 rows don"},
      {2, "1"},
      {1, ""},
  };
  for (const Case& c : cases) {
    StillClock clock;
    std::ostringstream err;
    int columns = c.columns;
    ProgressMeter progress(err, true, clock.reader(), [&columns] { return columns; });
    for (int row = 1; row < 12; ++row) progress.rowDone();
    clock.now = std::chrono::steady_clock::time_point(milliseconds(1001));
    progress.rowDone();
    err.str("");
    progress.finish();
    EXPECT_EQ(err.str(), "\r" + c.figures + std::string(kErase) + "\n") << c.columns;
  }
  // A terminal made narrower between two drawings.
  StillClock clock;
  std::ostringstream err;
  int columns = 80;
  ProgressMeter progress(err, true, clock.reader(), [&columns] { return columns; });
  clock.now = std::chrono::steady_clock::time_point(milliseconds(2000));
  progress.rowDone();
  columns = 20;
  clock.now = std::chrono::steady_clock::time_point(milliseconds(3000));
  progress.rowDone();
  EXPECT_EQ(err.str(),
            line("1 row done, 1 row per second") + "\r2 rows done" + std::string(kErase));
}

TEST(ProgressMeterTest, WritesNothingWhenNotShownOrWhenTheRunWasShort) {
  for (bool shown : {false, true}) {
    StillClock clock;
    std::ostringstream err;
    ProgressMeter progress(err, shown, clock.reader());
    // The meter that is shown stops at exactly one second, the longest run that stays silent; the
    // other goes on for a minute.
    int lastMilliseconds = shown ? 1000 : 60000;
    for (int ms = 0; ms <= lastMilliseconds; ms += 100) {
      clock.now = std::chrono::steady_clock::time_point(milliseconds(ms));
      progress.rowDone();
      progress.clear();
    }
    progress.finish();
    EXPECT_EQ(err.str(), "") << "shown " << shown;
  }
}

}  // namespace
}  // namespace korvid
