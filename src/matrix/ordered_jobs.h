// Tasks run on a fixed set of threads, each followed by its delivery in the
// order the tasks were given, so that work done in parallel is written as
// one thread would have written it. Whichever thread ends the oldest task
// not yet delivered delivers it, and each later one already ended, while
// the other threads go on with the next tasks: no thread waits for the
// deliveries but the one making them.
#ifndef KORVID_MATRIX_ORDERED_JOBS_H_
#define KORVID_MATRIX_ORDERED_JOBS_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvid {

class OrderedJobs {
 public:
  // A task's data stands in one of a fixed number of slots that the caller
  // keeps: the tasks in flight, and the memory they hold, are bounded by
  // the slots. `run` does the task of a slot on the thread numbered
  // `worker`, 0..workers() - 1, so that it can use working space kept for
  // that thread; `deliver` delivers it, on one thread at a time.
  using Run = std::function<void(std::size_t slot, int worker)>;
  using Deliver = std::function<void(std::size_t slot)>;

  // `workers` threads, or as many as the system lets the process start;
  // with none each task is run and delivered in submit, on the caller's
  // thread, as worker 0. `slots` at least 1.
  OrderedJobs(int workers, std::size_t slots, Run run, Deliver deliver);
  // Ends the threads once their tasks in hand are done; a task not yet
  // delivered is not delivered.
  ~OrderedJobs();
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // The threads started.
  int workers() const { return static_cast<int>(threads_.size()); }

  // The slot of the next task, once the task that used it last has been
  // delivered: the caller fills it, then submits it.
  std::size_t nextSlot();
  // Gives the task of nextSlot()'s slot.
  void submit();
  // Waits until every task given has been delivered.
  //
  // nextSlot, submit and finish throw what ended a task or a delivery on a
  // thread (or, with no threads, what ends it in submit); after it no task
  // is delivered.
  void finish();

 private:
  void work(int worker);
  // Delivers the oldest tasks that have ended, unless a thread already is.
  void deliverEnded(std::unique_lock<std::mutex>& lock);
  // Ends every thread's work and every wait for it with `failure`; under the lock.
  void fail(std::exception_ptr failure);
  void throwFailure() const;

  const std::size_t slots_;
  const Run run_;
  const Deliver deliver_;
  std::mutex mutex_;
  std::condition_variable queued_;     // a task to take, a failure, or the end
  std::condition_variable delivered_;  // a task delivered, or a failure
  // Tasks 0..given_ - 1 have been given; task k stands in slot k % slots_.
  std::size_t given_ = 0;
  std::size_t taken_ = 0;      // by a thread
  std::size_t deliveredTo_ = 0;  // every task before it delivered
  std::vector<char> ended_;    // by slot: its task has ended, not yet delivered
  bool delivering_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

// The working space of each thread of a set, each made on its thread at its
// first use: its buffers are then allocated by that thread, which keeps no
// line of memory that one thread writes in the cache of another (the same
// spaces made on one thread beforehand lay side by side, and threads
// scoring at once took half again as long per isolate).
template <typename Space>
class ThreadSpaces {
 public:
  explicit ThreadSpaces(int threads) : spaces_(static_cast<std::size_t>(threads)) {}
  // Thread `worker`'s space; from that thread alone.
  Space& of(int worker) {
    std::unique_ptr<Space>& space = spaces_[static_cast<std::size_t>(worker)];
    if (!space) space = std::make_unique<Space>();
    return *space;
  }

 private:
  std::vector<std::unique_ptr<Space>> spaces_;
};

}  // namespace korvid

#endif  // KORVID_MATRIX_ORDERED_JOBS_H_
