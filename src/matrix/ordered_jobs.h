// Tasks run on a fixed set of threads and collected in the order they were
// given, so that work done in parallel can be written as one thread would
// have written it.
#ifndef KORVID_MATRIX_ORDERED_JOBS_H_
#define KORVID_MATRIX_ORDERED_JOBS_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvid {

class OrderedJobs {
 public:
  // A task is given the number of the thread it runs on, 0..workers() - 1,
  // so that it can use working space kept for that thread.
  using Task = std::function<void(int worker)>;

  // `workers` threads, or as many as the system lets the process start;
  // with none each task runs in submit, on the caller's thread, as worker 0.
  explicit OrderedJobs(int workers);
  // The threads started.
  int workers() const { return static_cast<int>(threads_.size()); }
  // Waits for the tasks given and ends the threads.
  ~OrderedJobs();
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  void submit(Task task);
  // The tasks given and not yet collected.
  std::size_t pending() const { return order_.size(); }
  // Waits for the oldest task not yet collected to end, and collects it; an
  // exception that ended it is thrown here. Only while pending() > 0.
  void collectOldest();

 private:
  struct Job {
    Task task;
    bool done = false;
    std::exception_ptr failure;
  };
  void work(int worker);

  std::mutex mutex_;
  std::condition_variable queued_;  // a job to take, or the end
  std::condition_variable ended_;   // a job is done
  std::deque<std::shared_ptr<Job>> queue_;  // not yet taken by a thread
  std::deque<std::shared_ptr<Job>> order_;  // not yet collected, oldest first
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace korvid

#endif  // KORVID_MATRIX_ORDERED_JOBS_H_
