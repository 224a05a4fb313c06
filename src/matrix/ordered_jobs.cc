#include "matrix/ordered_jobs.h"

#include <system_error>
#include <utility>

namespace korvid {

OrderedJobs::OrderedJobs(int workers, std::size_t slots, Run run, Deliver deliver)
    : slots_(slots), run_(std::move(run)), deliver_(std::move(deliver)), ended_(slots, 0) {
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

void OrderedJobs::throwFailure() const {
  if (failure_) std::rethrow_exception(failure_);
}

std::size_t OrderedJobs::nextSlot() {
  std::unique_lock lock(mutex_);
  delivered_.wait(lock, [&] { return failure_ || given_ - deliveredTo_ < slots_; });
  throwFailure();
  return given_ % slots_;
}

void OrderedJobs::submit() {
  if (threads_.empty()) {
    const std::size_t slot = given_ % slots_;
    ++given_;
    try {
      run_(slot, 0);
      deliver_(slot);
    } catch (...) {
      failure_ = std::current_exception();
      throw;
    }
    ++deliveredTo_;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ++given_;
  }
  queued_.notify_one();
}

void OrderedJobs::finish() {
  std::unique_lock lock(mutex_);
  delivered_.wait(lock, [&] { return failure_ || deliveredTo_ == given_; });
  throwFailure();
}

namespace {

// Calls `call` with the lock released: what ended it, or nothing.
template <typename Call>
std::exception_ptr callUnlocked(std::unique_lock<std::mutex>& lock, Call call) {
  lock.unlock();
  std::exception_ptr failure;
  try {
    call();
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  return failure;
}

}  // namespace

void OrderedJobs::fail(std::exception_ptr failure) {
  failure_ = std::move(failure);
  queued_.notify_all();
  delivered_.notify_all();
}

void OrderedJobs::work(int worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || failure_ || taken_ < given_; });
    if (stopping_ || failure_) return;
    const std::size_t slot = taken_++ % slots_;
    if (std::exception_ptr failure = callUnlocked(lock, [&] { run_(slot, worker); }))
      return fail(std::move(failure));
    ended_[slot] = 1;
    deliverEnded(lock);
  }
}

void OrderedJobs::deliverEnded(std::unique_lock<std::mutex>& lock) {
  if (delivering_) return;  // that thread delivers this task too, once it comes to it
  delivering_ = true;
  while (!stopping_ && !failure_ && deliveredTo_ < given_ && ended_[deliveredTo_ % slots_]) {
    const std::size_t slot = deliveredTo_ % slots_;
    if (std::exception_ptr failure = callUnlocked(lock, [&] { deliver_(slot); })) {
      fail(std::move(failure));
      break;
    }
    ended_[slot] = 0;
    ++deliveredTo_;
    delivered_.notify_all();
  }
  delivering_ = false;
}

}  // namespace korvid
