/*
 * Paces retraces against a clock the caller owns, and sums up how well that went. Each
 * claimDeadline hands out one slot and moves on; the errors recorded after the waits feed
 * summary(), which takes its percentiles from them.
 */
#include "host/player/pacing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace player {

std::int64_t RetraceClock::claimDeadline(std::int64_t now) {
  std::int64_t deadline = deadlineNs(slot_);
  if (deadline < now) {
    // The first slot whose deadline lies after now.
    std::int64_t late = (now - startNs_) * kRetracesPerSecond / kSecondNs;
    while (deadlineNs(late) <= now) ++late;
    missed_ += static_cast<std::uint64_t>(late - slot_);
    slot_ = late;
    deadline = deadlineNs(slot_);
  }
  ++slot_;
  return deadline;
}

void RetraceClock::restartAt(std::int64_t now) {
  // Moves the start rather than the slot, so the numbering runs on and the time spent paused adds
  // nothing to the missed count.
  startNs_ = now + retraceOffsetNs(1) - retraceOffsetNs(slot_);
}

PacingSummary RetraceClock::summary() const {
  PacingSummary s;
  s.waits = errorsNs_.size();
  s.missed = missed_;
  if (!errorsNs_.empty()) {
    s.p50Ns = percentile(errorsNs_, 0.50);
    s.p99Ns = percentile(errorsNs_, 0.99);
    s.maxNs = *std::max_element(errorsNs_.begin(), errorsNs_.end());
  }
  return s;
}

// Takes the values by copy, as sorting must not reorder the caller's.
std::int64_t percentile(std::vector<std::int64_t> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank: the smallest value with at least q of the values at or below it.
  auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
  // For q = 0.5 of 5 values the rank is 3; q = 0 would give rank 0, which the clamp lifts to the
  // smallest value.
  rank = std::clamp<std::size_t>(rank, 1, values.size());
  return values[rank - 1];
}

std::vector<std::string> statisticsLines(const PresentationStats& s) {
  char buf[96];
  std::vector<std::string> out{"Statistics (I)"};
  if (s.refreshHz > 0)
    std::snprintf(buf, sizeof buf, "Display: %d Hz", s.refreshHz);
  else
    std::snprintf(buf, sizeof buf, "Display: rate not reported");
  out.emplace_back(buf);
  out.push_back("Path: " + s.path);
  std::snprintf(buf, sizeof buf, "Presented: %llu", static_cast<unsigned long long>(s.presented));
  out.emplace_back(buf);
  std::snprintf(buf, sizeof buf, "Dropped: %llu  Shown twice: %llu",
                static_cast<unsigned long long>(s.dropped),
                static_cast<unsigned long long>(s.shownTwice));
  out.emplace_back(buf);
  std::snprintf(buf, sizeof buf, "Deadline error p99: %.2f ms",
                static_cast<double>(s.deadlineP99Ns) / 1e6);
  out.emplace_back(buf);
  // Prints decimals, so 1 eighth reads "0.125x" here where speedName says "1/8x".
  std::snprintf(buf, sizeof buf, "Speed: %gx", static_cast<double>(s.speedEighths) / 8.0);
  out.emplace_back(buf);
  return out;
}

}  // namespace player
