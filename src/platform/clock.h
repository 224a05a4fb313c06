// The system clock, behind an interface so that tests can set the time.
#ifndef KORVID_PLATFORM_CLOCK_H_
#define KORVID_PLATFORM_CLOCK_H_

namespace korvid {

struct ClockReading {
  int year = 1980, month = 1, day = 1;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading now() = 0;
};

// Local date and time of the machine.
class SystemClock : public Clock {
 public:
  ClockReading now() override;
};

}  // namespace korvid

#endif  // KORVID_PLATFORM_CLOCK_H_
