/*
 * Runs the fill on a thread of its own and lets other threads wait for its progress. The store's
 * published count tells which records can be read; mutex_ guards done_, error_ and
 * processorSeconds_, and appended_ wakes waiters after each record and at the end.
 */
#include "host/records/producer.hpp"

#include <ctime>
#include <utility>

#include "host/records/encoder.hpp"

namespace records {

Producer::Producer(Store& store, const assets::DataFiles& files, RecordObserver observe)
    : store_(store),
      files_(files),
      observe_(std::move(observe)),
      thread_([this](std::stop_token stop) { fill(stop); }) {}

Producer::~Producer() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void Producer::fill(std::stop_token stop) {
  try {
    fillStore(
        store_, files_,
        [&] {
          // A reader may be waiting for the record just appended. Taking the lock once orders the
          // append before a waiter's next look at the store, so no wake-up is lost.
          { const std::lock_guard lock(mutex_); }
          appended_.notify_all();
          return stop.stop_requested();
        },
        observe_);
  } catch (...) {
    // An exception leaving the thread's function would end the program. It is kept before done_ is
    // set, so finish() finds it on waking.
    const std::lock_guard lock(mutex_);
    error_ = std::current_exception();
  }
  // This clock counts the calling thread only, so it is read here: 2 s and 500000000 ns make 2.5.
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
    processorSeconds_ = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
  }
  appended_.notify_all();
}

bool Producer::waitFor(std::uint32_t record, std::chrono::nanoseconds timeout) {
  if (record < store_.available()) return true;
  std::unique_lock lock(mutex_);
  appended_.wait_for(lock, timeout, [&] { return record < store_.available() || done_; });
  // Asked again, since a timeout or done_ also ends the wait, perhaps without the record.
  return record < store_.available();
}

void Producer::finish() {
  std::unique_lock lock(mutex_);
  appended_.wait(lock, [&] { return done_; });
  if (error_) std::rethrow_exception(error_);
}

bool Producer::done() const {
  const std::lock_guard lock(mutex_);
  return done_;
}

double Producer::processorSeconds() const {
  const std::lock_guard lock(mutex_);
  return processorSeconds_;
}

}  // namespace records
