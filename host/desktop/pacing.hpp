// The wall clock of the window: retrace k of the show falls at start + k / 70 s, in integer
// nanoseconds computed from k each time (no period is added up, so no rounding piles up).
//
// A wait sleeps to its deadline and spins the last stretch, so that it returns within a few
// microseconds of the deadline without keeping the processor busy for the whole period. A wait
// that begins after its deadline has missed that retrace, as on the real display: it waits for
// the next deadline after now. Nothing is caught up later, and the show's work is never skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common/cadence.hpp"
#include "show/timeline.hpp"

namespace desktop {

inline constexpr std::int64_t kSecondNs = 1'000'000'000;
inline constexpr std::int64_t kRetracesPerSecond = show::kRetracesPerSecond;

// Nanoseconds from retrace 0 to retrace k: floor(k * 1e9 / 70).
constexpr std::int64_t retraceOffsetNs(std::int64_t k) {
  return k * kSecondNs / kRetracesPerSecond;
}

// The steady clock in nanoseconds.
std::int64_t nowNs();

// Sleeps until `deadlineNs` on the steady clock: a sleep to `spinNs` before it, then a spin.
void sleepUntilNs(std::int64_t deadlineNs, std::int64_t spinNs);

// Numbers a pacing run reports.
struct PacingSummary {
  std::uint64_t waits = 0;
  std::uint64_t missed = 0;
  std::int64_t p50Ns = 0, p99Ns = 0, maxNs = 0;
};

class RetraceClock {
 public:
  // Retrace slot 0 falls at startNs.
  explicit RetraceClock(std::int64_t startNs) : startNs_(startNs) {}

  std::int64_t deadlineNs(std::int64_t slot) const { return startNs_ + retraceOffsetNs(slot); }
  std::int64_t nextSlot() const { return slot_; }

  // The deadline the next wait sleeps to when it begins at `now`: the next slot's, or when that
  // has passed, the first one after now (the slots in between count as missed).
  std::int64_t claimDeadline(std::int64_t now);

  // Puts the next slot's deadline one period after `now` (after a pause or a seek).
  void restartAt(std::int64_t now);

  // Records how far after its deadline a wait returned.
  void recordError(std::int64_t errorNs) { errorsNs_.push_back(errorNs); }

  std::uint64_t missed() const { return missed_; }
  PacingSummary summary() const;

 private:
  std::int64_t startNs_;
  std::int64_t slot_ = 0;
  std::uint64_t missed_ = 0;
  std::vector<std::int64_t> errorsNs_;
};

// The value below which the share q (0..1) of `values` lies (nearest rank).
std::int64_t percentile(std::vector<std::int64_t> values, double q);

// Whether the picture of retrace slot `slot` is shown on a display of `refreshHz`: the one rule
// of the window and the exported videos (host/common/cadence.hpp).
using host::pictureShown;

}  // namespace desktop
