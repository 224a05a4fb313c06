// korvid-matrix identify on several threads: blocks of rows identified at
// once and written in input order, the output and the reports of rows
// skipped exactly those of one thread. CI runs these under ThreadSanitizer
// too, which reports any data race on what the threads share.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <istream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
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
      case 5:
        // Rarely, a designation past a cell's bound: one longer than a part
        // of the input holds, read whole by the reading thread.
        if (random() % 10 == 0)
          designation = random() % 2 ? std::string(70'000, 'L') + designation
                                     : "\"\r\n" + std::string(70'000, 'L') + designation + "\"";
        break;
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

// The batch's output on one thread, read whole: what every other way of
// reading it must write. Made once for all the cases run together.
const ToolRun& oneJobRun(const SeededGroup& fixture, const std::string& batch) {
  static const ToolRun run = [&] {
    std::istringstream in(batch);
    return identifyOn(fixture, in, 1);
  }();
  return run;
}

// A count of jobs, and the input read whole or in pieces that leave the
// reader waiting (each pause closes a block) at every `piece` bytes.
struct JobsCase {
  int jobs;
  std::size_t piece;  // 0: the whole text at once
};

void PrintTo(const JobsCase& c, std::ostream* out) {
  *out << c.jobs << " jobs, pieces of " << c.piece;
}

class ManyJobsTest : public testing::TestWithParam<JobsCase> {};

TEST_P(ManyJobsTest, WriteWhatOneJobWritesByteForByte) {
  static const SeededGroup fixture;
  static const std::string batch = seededBatch(12'000);
  const ToolRun& oneJob = oneJobRun(fixture, batch);
  // The batch holds every kind of row: identified, malformed, failed both ways.
  ASSERT_EQ(oneJob.status, kToolFindings) << oneJob.err;
  EXPECT_NE(oneJob.out.find("\r\nI1,"), std::string::npos);
  EXPECT_NE(oneJob.out.find("\r\n\"two\r\nlines I"), std::string::npos);
  for (const char* report :
       {"is not +, - or 0; row skipped", "holds 11 characters", "text after the closing double quote",
        "Illegal function call in line 940", "Input past end of file",
        "column 1 holds 70006 characters"})
    EXPECT_NE(oneJob.err.find(report), std::string::npos) << report;

  const JobsCase c = GetParam();
  std::istringstream whole(batch);
  PiecewiseInput pieces(batch, c.piece);
  std::istream piecewise(&pieces);
  ToolRun run =
      identifyOn(fixture, c.piece == 0 ? static_cast<std::istream&>(whole) : piecewise, c.jobs);
  EXPECT_EQ(run.status, oneJob.status);
  EXPECT_TRUE(run.out == oneJob.out);
  EXPECT_EQ(run.err, oneJob.err);
}

// Each case a test of its own, so that the slow runs under ThreadSanitizer
// can run side by side.
INSTANTIATE_TEST_SUITE_P(IdentifyThreadsTest, ManyJobsTest,
                         testing::Values(JobsCase{1, 1000}, JobsCase{2, 0}, JobsCase{4, 0},
                                         JobsCase{4, 1000}, JobsCase{7, 333}, JobsCase{16, 0}),
                         [](const testing::TestParamInfo<JobsCase>& info) {
                           return std::to_string(info.param.jobs) + "Jobs" +
                                  (info.param.piece == 0
                                       ? std::string("ReadWhole")
                                       : "InPiecesOf" + std::to_string(info.param.piece));
                         });

// A laboratory's strains drawn from a seeded matrix of many species: each
// strain positive in a test with its species' percentage as its chance, a
// tenth of its results not done, the strains in a seeded order; one
// species of a single strain, which leave-one-out cannot test. Beside it,
// the matrix as a matrix file, with a 0 against which a positive result
// has no logarithm, so that some strains' scoring ends in a run-time error.
struct SeededStrains {
  static constexpr int kStrainSpecies = 60;
  static constexpr int kStrainTests = 15;
  TempDir dir;
  std::string strainFile = (dir.path() / "strains.csv").string();
  std::string matrixFile = (dir.path() / "matrix.csv").string();

  SeededStrains() {
    std::mt19937 random(2327);
    const int percents[] = {1, 10, 50, 90, 99};
    std::string header = "species";
    for (int t = 1; t <= kStrainTests; ++t) header += ",T" + std::to_string(t);
    std::string matrix = header + "\r\n";
    std::vector<std::pair<int, std::string>> strains;  // species, results
    for (int s = 1; s <= kStrainSpecies; ++s) {
      std::vector<int> row;
      for (int t = 0; t < kStrainTests; ++t) row.push_back(percents[random() % 5]);
      if (s == 3) row[0] = 0;
      matrix += "Species " + std::to_string(s);
      for (int percent : row) matrix += "," + std::to_string(percent);
      matrix += "\r\n";
      const int count = s == 7 ? 1 : 4 + static_cast<int>(random() % 5);
      for (int k = 0; k < count; ++k) {
        std::string results;
        for (int percent : row)
          results += random() % 10 == 0 ? '0' : static_cast<int>(random() % 100) < percent ? '+' : '-';
        strains.emplace_back(s, results);
      }
    }
    std::shuffle(strains.begin() + 1, strains.end(), random);
    std::string csv = "strain," + header + "\r\n";
    for (std::size_t k = 0; k < strains.size(); ++k)
      csv += "S" + std::to_string(k + 1) + ",Species " + std::to_string(strains[k].first) + "," +
             strains[k].second + "\r\n";
    dir.write("strains.csv", csv);
    dir.write("matrix.csv", matrix);
  }
};

// validate's strains identified on many threads give every figure, byte and
// status of one thread: leave-one-out and resubstitution, against a matrix
// file, as text, as CSV and as the confusion picture.
TEST(ValidateThreadsTest, ManyJobsGiveTheFiguresOfOneJobByteForByte) {
  const SeededStrains seeded;
  const std::string picture = (seeded.dir.path() / "confusion.svg").string();
  const std::vector<std::string> ways[] = {
      {},
      {"--csv"},
      {"--svg", picture},
      {"--matrix", seeded.matrixFile},
      {"--matrix", seeded.matrixFile, "--csv", "--svg", picture},
  };
  for (const std::vector<std::string>& way : ways) {
    auto validate = [&](const std::string& jobs) {
      std::vector<std::string> arguments{"validate", seeded.strainFile, "--jobs", jobs};
      arguments.insert(arguments.end(), way.begin(), way.end());
      std::filesystem::remove(picture);
      ToolRun run = runTool(arguments);
      if (std::filesystem::exists(picture)) run.out += fileBytes(picture);
      return run;
    };
    const std::string how = way.empty() ? "text" : way.front() + " " + way.back();
    const ToolRun oneJob = validate("1");
    ASSERT_NE(oneJob.status, kToolCannotRun) << how << oneJob.err;
    ASSERT_NE(oneJob.out.find("Species 60"), std::string::npos) << how << oneJob.err;
    for (const char* jobs : {"2", "5", "16"}) {
      const ToolRun run = validate(jobs);
      EXPECT_EQ(run.status, oneJob.status) << how << ", " << jobs << " jobs";
      EXPECT_TRUE(run.out == oneJob.out) << how << ", " << jobs << " jobs";
      EXPECT_EQ(run.err, oneJob.err) << how << ", " << jobs << " jobs";
    }
  }
}

// An output that the test may watch from its own thread while the tool
// writes it from any of its threads: what has been flushed, seen as it
// comes.
class WatchedOutput : public std::streambuf {
 public:
  // Waits up to 20 s for `text` to stand in the output flushed so far.
  bool flushedHolds(const std::string& text) {
    std::unique_lock lock(mutex_);
    return flushedChanged_.wait_for(lock, std::chrono::seconds(20), [&] {
      return flushed_.find(text) != std::string::npos;
    });
  }
  std::string flushed() {
    std::lock_guard lock(mutex_);
    return flushed_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::lock_guard lock(mutex_);
    written_ += traits_type::to_char_type(c);
    return c;
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    std::lock_guard lock(mutex_);
    written_.append(data, static_cast<std::size_t>(size));
    return size;
  }
  int sync() override {
    std::lock_guard lock(mutex_);
    flushed_ = written_;
    flushedChanged_.notify_all();
    return 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable flushedChanged_;
  std::string written_;
  std::string flushed_;
};

// A pipe is answered as its rows arrive: the rows of a piece are written and
// flushed while the reader waits for the next piece, whatever block they
// stand in and whichever thread identifies them, without more input.
TEST(IdentifyThreadsTest, RowsReadAreAnsweredAndFlushedWithoutMoreInput) {
  SeededGroup fixture;
  const std::string first = "A1,-+-+-+-+-+-+\r\nA2,0++-+-+-+-+-\r\nA3,--+++-------\r\n";
  for (int jobs : {1, 4}) {
    WatchedOutput watched;
    std::ostream out(&watched);
    std::ostringstream err;
    bool answeredWhileWaiting = false;
    std::string flushedBeforeSecondPiece;
    int reads = 0;
    PiecewiseInput pieces(first + "A4,-+++++++++++\r\n", first.size(), [&] {
      if (++reads != 2) return;
      answeredWhileWaiting = watched.flushedHolds("\r\nA3,1,");
      flushedBeforeSecondPiece = watched.flushed();
    });
    std::istream in(&pieces);
    identifyIsolates(fixture.group, DataDirectory(fixture.dir.path()), {in, out, err}, {}, jobs);
    EXPECT_TRUE(answeredWhileWaiting) << jobs << " jobs: " << flushedBeforeSecondPiece << err.str();
    EXPECT_EQ(flushedBeforeSecondPiece.find("A4"), std::string::npos) << jobs << " jobs";
    EXPECT_NE(watched.flushed().find("\r\nA4,1,"), std::string::npos) << jobs << " jobs";
  }
}

// What the tests of OrderedJobs give it: a task number per slot, and the
// square that running it leaves there.
struct SquareSlot {
  int task = -1;
  int square = -1;
  bool delivered = true;  // the slot's last task, before it is filled again
};

TEST(OrderedJobsThreadsTest, TasksAreDeliveredInTheOrderGivenOneAtATime) {
  for (int workers : {0, 1, 5}) {
    for (std::size_t slots : {1, 3, 10}) {
      std::vector<SquareSlot> data(slots);
      std::vector<int> delivered;
      std::atomic<bool> delivering = false;
      std::atomic<bool> workerInRange = true;
      bool overlapping = false;
      bool reusedUndelivered = false;
      OrderedJobs jobs(
          workers, slots,
          [&](std::size_t slot, int worker) {
            if (worker < 0 || worker >= std::max(workers, 1)) workerInRange = false;
            // Uneven work, so that tasks end out of order.
            const int task = data[slot].task;
            volatile int spin = 0;
            for (int i = 0; i < (task * 7919) % 5000; ++i) spin = spin + 1;
            data[slot].square = task * task;
          },
          [&](std::size_t slot) {
            if (delivering.exchange(true)) overlapping = true;
            delivered.push_back(data[slot].square);
            data[slot].delivered = true;
            delivering = false;
          });
      for (int task = 0; task < 200; ++task) {
        SquareSlot& slot = data[jobs.nextSlot()];
        if (!slot.delivered) reusedUndelivered = true;
        slot = {task, -1, false};
        jobs.submit();
      }
      jobs.finish();
      std::vector<int> squares;
      for (int task = 0; task < 200; ++task) squares.push_back(task * task);
      EXPECT_EQ(delivered, squares) << workers << " workers, " << slots << " slots";
      EXPECT_TRUE(workerInRange);
      EXPECT_FALSE(overlapping);
      EXPECT_FALSE(reusedUndelivered);
    }
  }
}

// With threads, the tasks are delivered by the threads as they end them,
// the caller doing nothing more.
TEST(OrderedJobsThreadsTest, TheThreadsDeliverWithoutTheCaller) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> delivered;
  std::vector<int> data(8);
  OrderedJobs jobs(
      3, data.size(), [&](std::size_t, int) {},
      [&](std::size_t slot) {
        std::lock_guard lock(mutex);
        delivered.push_back(data[slot]);
        changed.notify_all();
      });
  ASSERT_EQ(jobs.workers(), 3);
  for (int task = 0; task < 8; ++task) {
    data[jobs.nextSlot()] = task;
    jobs.submit();
  }
  std::unique_lock lock(mutex);
  EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return delivered.size() == 8; }));
  EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  lock.unlock();
  jobs.finish();
}

// What ends a task or a delivery is thrown to the caller, and no task is
// delivered after it: those before it are, in order.
TEST(OrderedJobsThreadsTest, WhatEndsATaskOrADeliveryIsThrownAndNothingIsDeliveredAfterIt) {
  struct Case {
    int failingTask;
    bool inDelivery;
  } cases[] = {{23, false}, {31, true}, {0, false}};
  for (int workers : {0, 1, 5}) {
    for (const Case& c : cases) {
      std::mutex mutex;
      std::vector<int> delivered;
      std::vector<int> data(4);
      auto deliveredCount = [&] {
        std::lock_guard lock(mutex);
        return delivered.size();
      };
      OrderedJobs jobs(
          workers, data.size(),
          [&](std::size_t slot, int) {
            if (c.inDelivery || data[slot] != c.failingTask) return;
            // Once every task before it is delivered, so that what is
            // delivered is certain.
            while (deliveredCount() < static_cast<std::size_t>(c.failingTask))
              std::this_thread::yield();
            throw std::runtime_error(std::to_string(data[slot]));
          },
          [&](std::size_t slot) {
            if (c.inDelivery && data[slot] == c.failingTask)
              throw std::runtime_error(std::to_string(data[slot]));
            std::lock_guard lock(mutex);
            delivered.push_back(data[slot]);
          });
      std::string thrown;
      try {
        for (int task = 0; task < 100; ++task) {
          data[jobs.nextSlot()] = task;
          jobs.submit();
        }
        jobs.finish();
      } catch (const std::runtime_error& error) {
        thrown = error.what();
      }
      EXPECT_EQ(thrown, std::to_string(c.failingTask)) << workers << " workers";
      std::vector<int> before;
      for (int task = 0; task < c.failingTask; ++task) before.push_back(task);
      std::lock_guard lock(mutex);
      EXPECT_EQ(delivered, before) << workers << " workers, task " << c.failingTask;
    }
  }
}

}  // namespace
}  // namespace korvid
