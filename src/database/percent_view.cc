/*
 * Counts up atomically from 1; relaxed order suffices because only uniqueness matters.
 */
#include "database/percent_view.h"

#include <atomic>

namespace korvid {

uint64_t newContentStamp() {
  static std::atomic<uint64_t> lastGiven{0};
  return lastGiven.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace korvid
