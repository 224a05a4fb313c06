// Small data bases, isolates and candidate lists for the tests of the
// identification.
#ifndef KORVID_TESTS_IDENTIFY_FIXTURE_H_
#define KORVID_TESTS_IDENTIFY_FIXTURE_H_

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/reference_database.h"
#include "file_fixture.h"
#include "identify/test_results.h"

namespace korvid {

using PercentRows = std::vector<std::vector<int>>;

// A loaded data base of the given rows (species by test) and test names,
// padded to the longest as the loader pads them; test names default to T1,
// T2, ... The rows must all have the same length.
inline std::unique_ptr<ReferenceDatabase> makeDatabase(const PercentRows& rows,
                                                       std::vector<std::string> testNames = {}) {
  auto database = std::make_unique<ReferenceDatabase>();
  const int tests = static_cast<int>(rows.front().size());
  if (testNames.empty()) {
    for (int t = 1; t <= tests; ++t) testNames.push_back("T" + std::to_string(t));
  }
  database->group = GroupRow{"NAMES.DAT", "TESTS.DAT", "MATRIX.DAT",
                             static_cast<int16_t>(rows.size()), static_cast<int16_t>(tests)};
  std::size_t width = 0;
  for (const std::string& name : testNames) width = std::max(width, name.size());
  database->testNameWidth = static_cast<int16_t>(width);
  for (std::size_t t = 0; t < testNames.size(); ++t) {
    database->testNames[t] = testNames[t] + std::string(width - testNames[t].size(), ' ');
  }
  for (std::size_t s = 0; s < rows.size(); ++s) {
    for (std::size_t t = 0; t < rows[s].size(); ++t) {
      database->percent.set(static_cast<int>(s + 1), static_cast<int>(t + 1),
                            static_cast<int16_t>(rows[s][t]));
    }
  }
  return database;
}

// Result j is codes[j - 1].
inline TestResults resultsOf(std::string_view codes) {
  TestResults results;
  for (std::size_t j = 0; j < codes.size(); ++j) results.set(static_cast<int>(j + 1), codes[j]);
  return results;
}

// Rows 1..count as (score, species), best first.
inline CandidateList candidatesOf(const std::vector<std::pair<float, int>>& rows) {
  CandidateList list;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    list.setRow(static_cast<int>(k + 1), rows[k].first, static_cast<float>(rows[k].second));
  }
  list.count = static_cast<int16_t>(rows.size());
  return list;
}

// The data base's name file, one name per CR LF line, in a temporary
// directory that the data base is pointed at; removed at the end of the test.
class NameFile {
 public:
  NameFile(ReferenceDatabase& database, const std::vector<std::string>& names) {
    std::string lines;
    for (const std::string& name : names) lines += name + "\r\n";
    dir_.write(database.group.nameFile, lines);
    database.directory = DataDirectory(dir_.path());
  }

 private:
  TempDir dir_;
};

}  // namespace korvid

#endif  // KORVID_TESTS_IDENTIFY_FIXTURE_H_
