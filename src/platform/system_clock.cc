/*
 * Samples the time once, so the local calendar fields and the hundredths (tv_usec / 10000, from 0
 * to 99) belong to the same instant.
 */
#include <sys/time.h>
#include <ctime>

#include "platform/clock.h"

namespace korvid {

ClockReading SystemClock::now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  return ClockReading{local.tm_year + 1900,
                      local.tm_mon + 1,
                      local.tm_mday,
                      local.tm_hour,
                      local.tm_min,
                      local.tm_sec,
                      static_cast<int>(tv.tv_usec / 10000)};
}

}  // namespace korvid
