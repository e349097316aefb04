// The native producer: a thread of its own that runs the show once on the virtual clock into a
// record store, while the players read what is already there. (The page does the same in a Web
// Worker and hands the encoded records over.)
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "assets/data_files.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"

namespace records {

class Producer {
 public:
  // Starts filling `store` (empty) from `files`; both must outlive the producer. `observe`, if
  // any, is handed each record as it goes into the store, on the producer's thread
  // (records::fillStore); what it throws ends the fill as a failure of the fill would.
  Producer(Store& store, const assets::DataFiles& files, RecordObserver observe = {});
  // Stops the fill where it is and waits for the thread.
  ~Producer();
  Producer(const Producer&) = delete;
  Producer& operator=(const Producer&) = delete;

  // Waits until `record` is in the store, at most `timeout`; whether it is.
  bool waitFor(std::uint32_t record, std::chrono::nanoseconds timeout);
  // Waits until the store is complete (or the fill failed); rethrows the fill's error, if any.
  void finish();
  // Whether the fill has ended (complete, stopped or failed).
  bool done() const;
  // The processor time the fill's thread took, the observer's work included, once it has ended;
  // 0 before.
  double processorSeconds() const;

 private:
  void fill(std::stop_token stop);

  Store& store_;
  const assets::DataFiles& files_;
  RecordObserver observe_;
  mutable std::mutex mutex_;
  std::condition_variable appended_;
  bool done_ = false;
  double processorSeconds_ = 0;
  std::exception_ptr error_;
  std::jthread thread_;  // last: it starts once the rest is made
};

}  // namespace records
