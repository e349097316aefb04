/*
 * Counts records one at a time and, after the last, turns the count into a plan that other threads
 * can read. The count and the palette belong to the thread that calls add and need no lock. The
 * plan, the settled stretches, the error and the ready flag pass between threads under mutex_.
 * Finishing or failing drops the count, so later calls to add return at once.
 */
#include "host/present/store_flash_plan.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

namespace present {

StoreFlashPlanner::StoreFlashPlanner(const records::Store& store)
    : StoreFlashPlanner(store, store.capacity()) {}

StoreFlashPlanner::StoreFlashPlanner(const records::Store& store, std::uint32_t records)
    : store_(store), records_(records), count_(std::make_unique<FlashCount>(records)) {
  settled_.stretches.records = records;
}

void StoreFlashPlanner::add(std::uint32_t record, const display::RetraceView& view,
                            const records::RecordBytes* delta) noexcept {
  if (!count_ || cancelled_.load()) return;
  try {
    if (record != count_->counted())
      throw std::logic_error("record " + std::to_string(record) + " came where record " +
                             std::to_string(count_->counted()) + " was due");
    count_->add(recordPicture(view, palette_, delta));
    counted_.store(count_->counted());
    if (count_->counted() < records_) {
      // With 32, stretches are published after 32, 64, 96 records and so on; the calls between
      // them never take the lock.
      if (count_->counted() % kSettledEvery != 0) return;
      FlashPlan::Settled settled = count_->settled();
      const std::lock_guard lock(mutex_);
      if (settled.end > settled_.end) settled_ = std::move(settled);
      return;
    }
    // The whole count: the plan's other half, the stretches' records kept from the store (each
    // of them is in it: the one just counted is the last).
    const FlashPlan::Settled whole = count_->whole();
    count_.reset();  // the analyser's state is not needed any more
    const FlashPlan::PictureRange fromStore = storeRange(store_);
    // Once set, this stays set, so a plan built from pictures cut short by a cancel is dropped
    // below instead of published.
    bool stopped = false;
    auto plan = FlashPlan::of(
        whole.stretches, [&](std::uint32_t first, std::uint32_t end, const PictureVisitor& visit) {
          fromStore(first, end, [&](const Picture& p) {
            stopped = stopped || cancelled_.load();
            return !stopped && visit(p);
          });
        });
    if (stopped) return;
    // The plan was made outside the lock, so readers wait only for these assignments.
    const std::lock_guard lock(mutex_);
    plan_ = std::move(plan);
    settled_ = whole;
    ready_ = true;
    readied_.notify_all();
  } catch (const std::exception& e) {
    // With no count left, later records are turned away and the first error is the one kept.
    count_.reset();
    fail(e.what());
  }
}

void StoreFlashPlanner::fail(const std::string& what) {
  const std::lock_guard lock(mutex_);
  error_ = "the plan of reduced flashing could not be made: " + what;
  ready_ = true;
  readied_.notify_all();
}

bool StoreFlashPlanner::ready() const {
  const std::lock_guard lock(mutex_);
  return ready_;
}

bool StoreFlashPlanner::waitUntilReady(std::chrono::nanoseconds timeout) const {
  std::unique_lock lock(mutex_);
  return readied_.wait_for(lock, timeout, [&] { return ready_; });
}

std::shared_ptr<const FlashPlan> StoreFlashPlanner::plan() const {
  const std::lock_guard lock(mutex_);
  if (!error_.empty()) throw std::runtime_error(error_);
  return plan_;
}

FlashPlan::Settled StoreFlashPlanner::settled() const {
  const std::lock_guard lock(mutex_);
  return settled_;
}

std::shared_ptr<const FlashPlan> StoreFlashPlanner::planSoFar() const {
  if (auto whole = plan()) return whole;
  // settled() hands back a copy and releases the lock, so add can go on publishing while this plan
  // is made.
  return FlashPlan::of(settled().stretches, storeRange(store_));
}

}  // namespace present
