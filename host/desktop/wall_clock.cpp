/*
 * Reads the steady clock and waits on it in two stages, a coarse sleep followed by polling.
 */
#include "host/desktop/wall_clock.hpp"

#include <chrono>
#include <thread>

namespace desktop {

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void sleepUntilNs(std::int64_t deadlineNs, std::int64_t spinNs) {
  const std::int64_t wakeNs = deadlineNs - spinNs;
  std::int64_t now = nowNs();
  // A deadline within spinNs, or already past, gets no sleep.
  if (now < wakeNs) std::this_thread::sleep_for(std::chrono::nanoseconds(wakeNs - now));
  while (nowNs() < deadlineNs) {
  }
}

}  // namespace desktop
