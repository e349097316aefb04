// The plan of reduced flashing made beside the record store's fill (the window's): each record is
// counted by the flash analyser on the producer's thread as it goes into the store, with its delta
// from the record before in hand (no decode from the store), and once the last record is counted
// the plan is made there from the count's stretches and the store's records of them
// (FlashPlan::of(stretches, range)). So the plan is ready about when the store is full, and R
// switches at once from then on; the page's worker counts the same way (host/web/worker_host.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "display/vga.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/present/store_pictures.hpp"
#include "host/records/store.hpp"

namespace present {

class StoreFlashPlanner {
 public:
  // Plans for the first `records` records of `store` (the whole store unless a test wants fewer),
  // which must outlive the planner.
  explicit StoreFlashPlanner(const records::Store& store);
  StoreFlashPlanner(const records::Store& store, std::uint32_t records);
  StoreFlashPlanner(const StoreFlashPlanner&) = delete;
  StoreFlashPlanner& operator=(const StoreFlashPlanner&) = delete;

  // On the producer's thread, with each record just appended to the store, in order from 0 (the
  // producer's records::RecordObserver): counts it; after the last, makes the plan. Never throws:
  // what goes wrong (a record out of order, memory) ends the count and is kept for plan() to tell,
  // and the store fills on.
  void add(std::uint32_t record, const display::RetraceView& view,
           const records::RecordBytes* delta) noexcept;
  // Any thread: the plan stops being made at its next record, and is never ready (the window
  // closing does not wait for it).
  void cancel() { cancelled_.store(true); }

  // Whether the plan is made or its making failed.
  bool ready() const;
  // Waits until ready(), at most `timeout`; whether it is.
  bool waitUntilReady(std::chrono::nanoseconds timeout) const;
  // The plan, once made (else null); throws std::runtime_error saying what went wrong if its
  // making failed.
  std::shared_ptr<const FlashPlan> plan() const;
  // Before the plan is made: the stretches the count has settled so far (FlashPlan::settledOf,
  // looked at every kSettledEvery records counted), every record before `end` in one of them or
  // in none of the whole sequence's; their records are in the store. Once the plan is made, all
  // of its stretches, `end` the sequence's records.
  FlashPlan::Settled settled() const;
  // The plan of the stretches settled so far, its records kept from the store (the whole plan
  // once it is made); throws as plan() does.
  std::shared_ptr<const FlashPlan> planSoFar() const;

  static constexpr std::uint32_t kSettledEvery = 32;
  // The records counted so far.
  std::uint32_t counted() const { return counted_.load(); }

 private:
  void fail(const std::string& what);

  const records::Store& store_;
  const std::uint32_t records_;
  std::unique_ptr<FlashCount> count_;  // on the producer's thread only; gone once the plan is made
  Palette palette_{};
  std::atomic<std::uint32_t> counted_{0};
  std::atomic<bool> cancelled_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable readied_;
  std::shared_ptr<const FlashPlan> plan_;
  FlashPlan::Settled settled_;
  std::string error_;
  bool ready_ = false;
};

}  // namespace present
