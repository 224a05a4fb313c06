#include "matrix/ordered_jobs.h"

#include <system_error>
#include <utility>

namespace korvid {

OrderedJobs::OrderedJobs(int workers) {
  // A thread that cannot be started (a process near its memory or thread
  // limit) leaves the work to those that could: the tasks end the same on
  // fewer threads, or on the caller's alone.
  try {
    for (int worker = 0; worker < workers; ++worker)
      threads_.emplace_back([this, worker] { work(worker); });
  } catch (const std::system_error&) {
  }
}

OrderedJobs::~OrderedJobs() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void OrderedJobs::submit(Task task) {
  auto job = std::make_shared<Job>();
  job->task = std::move(task);
  order_.push_back(job);
  if (threads_.empty()) {
    try {
      job->task(0);
    } catch (...) {
      job->failure = std::current_exception();
    }
    job->done = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  queued_.notify_one();
}

void OrderedJobs::collectOldest() {
  std::shared_ptr<Job> job = std::move(order_.front());
  order_.pop_front();
  {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return job->done; });
  }
  if (job->failure) std::rethrow_exception(job->failure);
}

void OrderedJobs::work(int worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The jobs left when stopping are run still: each was given to be done.
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::shared_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    try {
      job->task(worker);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    job->failure = failure;
    job->done = true;
    ended_.notify_all();
  }
}

}  // namespace korvid
