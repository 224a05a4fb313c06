// korvid-matrix identify on several threads: blocks of rows identified at
// once and written in input order, the output and the reports of rows
// skipped exactly those of one thread. CI runs these under ThreadSanitizer
// too, which reports any data race on what the threads share.
#include <gtest/gtest.h>

#include <istream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "matrix/ordered_jobs.h"
#include "matrix_fixture.h"
#include "piecewise_input.h"

namespace korvid {
namespace {

constexpr int kSpecies = 40;
constexpr int kTests = 12;

// A group of distinct seeded rows in which two kinds of row end in a
// run-time error: a "+" in test 1 meets species 1's 0, which has no
// logarithm, and a candidate past the name file's end (species 40, whose
// name the file lacks, 1 in every test: a candidate of isolates with
// hardly a "+") fails its lookup.
struct SeededGroup {
  ToolGroup group{GroupRow{"SEEORG.DAT", "SEETES.DAT", "SEEIDAT.DAT", kSpecies, kTests},
                  "Group S"};
  TempDir dir;
  SeededGroup() {
    std::mt19937 random(27);
    std::vector<std::vector<int16_t>> rows(kSpecies);
    for (auto& row : rows)
      for (int t = 0; t < kTests; ++t) row.push_back(static_cast<int16_t>(1 + random() % 99));
    rows[0][0] = 0;
    rows[kSpecies - 1].assign(kTests, 1);
    std::vector<std::string> names, tests;
    for (int s = 1; s < kSpecies; ++s) names.push_back("S. " + std::to_string(s) + ", var. a");
    for (int t = 1; t <= kTests; ++t) tests.push_back("Test " + std::to_string(t));
    dir.write("SEEORG.DAT", nameFileText(names));
    dir.write("SEETES.DAT", nameFileText(tests));
    dir.write("SEEIDAT.DAT", matrixFileText(rows));
  }
};

// A header, then seeded isolates, with empty lines and malformed rows
// among them: a result that is none, a row of too few results, text after
// a quoted field (which ends its line only); and designations of two lines.
std::string seededBatch(int rows) {
  std::mt19937 random(1983);
  std::string text = "strain";
  for (int t = 1; t <= kTests; ++t) text += ",Test " + std::to_string(t);
  text += "\r\n";
  for (int row = 1; row <= rows; ++row) {
    std::string results;
    // A "+" in test 1 is rare: each fails.
    results += random() % 40 == 0 ? '+' : "-0"[random() % 2];
    for (int t = 1; t < kTests; ++t) results += "+-0"[random() % 3];
    std::string designation = "I" + std::to_string(row);
    switch (random() % 50) {
      case 0: results[random() % kTests] = 'x'; break;
      case 1: results.pop_back(); break;
      case 2: text += "\r\n"; break;
      case 3: text += "\"quoted\" after,"; break;
      case 4: designation = "\"two\r\nlines " + designation + "\""; break;
      default: break;
    }
    text += designation + "," + results + "\r\n";
  }
  return text;
}

ToolRun identifyOn(const SeededGroup& fixture, std::istream& in, int jobs) {
  std::ostringstream out, err;
  ToolRun run;
  run.status = identifyIsolates(fixture.group, DataDirectory(fixture.dir.path()), {in, out, err},
                                {}, jobs);
  run.out = out.str();
  run.err = err.str();
  return run;
}

TEST(IdentifyThreadsTest, ManyJobsWriteWhatOneJobWritesByteForByte) {
  SeededGroup fixture;
  const std::string batch = seededBatch(3000);
  std::istringstream oneJobInput(batch);
  const ToolRun oneJob = identifyOn(fixture, oneJobInput, 1);
  // The batch holds every kind of row: identified, malformed, failed both ways.
  ASSERT_EQ(oneJob.status, kToolFindings) << oneJob.err;
  EXPECT_NE(oneJob.out.find("\r\nI1,"), std::string::npos);
  EXPECT_NE(oneJob.out.find("\r\n\"two\r\nlines I"), std::string::npos);
  for (const char* report :
       {"is not +, - or 0; row skipped", "holds 11 characters", "text after the closing double quote",
        "Illegal function call in line 940", "Input past end of file"})
    EXPECT_NE(oneJob.err.find(report), std::string::npos) << report;

  // Read whole, or in pieces that leave the reader waiting (each pause
  // closes a block) at every 1000 bytes.
  struct Case {
    int jobs;
    std::size_t piece;  // 0: the whole text at once
  } cases[] = {{1, 1000}, {2, 0}, {4, 0}, {4, 1000}, {7, 333}, {16, 0}};
  for (const Case& c : cases) {
    std::istringstream whole(batch);
    PiecewiseInput pieces(batch, c.piece);
    std::istream piecewise(&pieces);
    ToolRun run = identifyOn(fixture, c.piece == 0 ? static_cast<std::istream&>(whole) : piecewise,
                             c.jobs);
    EXPECT_EQ(run.status, oneJob.status) << c.jobs;
    EXPECT_TRUE(run.out == oneJob.out) << c.jobs << " jobs, pieces of " << c.piece;
    EXPECT_EQ(run.err, oneJob.err) << c.jobs << " jobs, pieces of " << c.piece;
  }
}

// Every row read is answered before the reader waits for more, whatever
// block it stands in: when the second piece is asked for, the first
// piece's isolates are on the output.
TEST(IdentifyThreadsTest, RowsReadAreAnsweredBeforeTheReaderWaits) {
  SeededGroup fixture;
  const std::string first = "A1,-+-+-+-+-+-+\r\nA2,0++-+-+-+-+-\r\nA3,--+++-------\r\n";
  for (int jobs : {1, 4}) {
    std::ostringstream out, err;
    std::string outputAtSecondPiece;
    int reads = 0;
    PiecewiseInput pieces(first + "A4,-+++++++++++\r\n", first.size(), [&] {
      if (++reads == 2) outputAtSecondPiece = out.str();
    });
    std::istream in(&pieces);
    identifyIsolates(fixture.group, DataDirectory(fixture.dir.path()), {in, out, err}, {}, jobs);
    EXPECT_NE(outputAtSecondPiece.find("\r\nA3,1,"), std::string::npos)
        << jobs << " jobs: " << outputAtSecondPiece << err.str();
    EXPECT_EQ(outputAtSecondPiece.find("A4"), std::string::npos) << jobs << " jobs";
    EXPECT_NE(out.str().find("\r\nA4,1,"), std::string::npos) << jobs << " jobs";
  }
}

TEST(OrderedJobsThreadsTest, TasksAreCollectedInTheOrderGivenTheirExceptionsWithThem) {
  for (int workers : {0, 1, 5}) {
    OrderedJobs jobs(workers);
    std::vector<int> results(40, -1);
    for (int task = 0; task < 40; ++task) {
      jobs.submit([&results, task, workers](int worker) {
        if (worker < 0 || worker >= std::max(workers, 1)) throw std::logic_error("worker");
        if (task % 7 == 3) throw std::runtime_error(std::to_string(task));
        results[static_cast<std::size_t>(task)] = task * task;
      });
    }
    for (int task = 0; task < 40; ++task) {
      ASSERT_EQ(jobs.pending(), static_cast<std::size_t>(40 - task));
      if (task % 7 == 3) {
        try {
          jobs.collectOldest();
          ADD_FAILURE() << "task " << task << " ended without its exception";
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(error.what(), std::to_string(task));
        }
      } else {
        jobs.collectOldest();
        EXPECT_EQ(results[static_cast<std::size_t>(task)], task * task) << workers;
      }
    }
  }
}

}  // namespace
}  // namespace korvid
