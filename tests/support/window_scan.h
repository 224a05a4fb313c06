// The window's scan as written, for the tests to hold the scoring's window
// to: in species order, at the first score outside -80..80, every score one
// step of 4 towards it, rounded to single precision, and the scan begun
// again. Scores that cannot all come inside make it go round in a cycle of
// states; the first state seen twice ends it with the program's rule for
// them, the scores as they came stepped down until the largest lies inside.
#ifndef KORVID_TESTS_SUPPORT_WINDOW_SCAN_H_
#define KORVID_TESTS_SUPPORT_WINDOW_SCAN_H_

#include <algorithm>
#include <set>
#include <vector>

namespace korvid {

inline void scanAsWritten(std::vector<float>& scores) {
  const std::vector<float> raw = scores;
  std::set<std::vector<float>> seen;
  for (;;) {
    const auto outside = std::find_if(scores.begin(), scores.end(),
                                      [](float score) { return score > 80.0f || score < -80.0f; });
    if (outside == scores.end()) return;
    if (!seen.insert(scores).second) break;
    const double step = *outside > 80.0f ? -4.0 : 4.0;
    for (float& score : scores) score = static_cast<float>(score + step);
  }
  scores = raw;
  const auto largest = std::max_element(scores.begin(), scores.end());
  while (*largest > 80.0f) {
    for (float& score : scores) score = static_cast<float>(score - 4.0);
  }
}

}  // namespace korvid

#endif  // KORVID_TESTS_SUPPORT_WINDOW_SCAN_H_
