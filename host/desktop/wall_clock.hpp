// The window's wall clock: the steady clock, and a wait that sleeps to a short while before its
// deadline and spins the last stretch, so that it returns within a few microseconds of the
// deadline without keeping the processor busy for the whole period.
#pragma once

#include <cstdint>

namespace desktop {

// The steady clock in nanoseconds.
std::int64_t nowNs();

// Sleeps until `deadlineNs` on the steady clock: a sleep to `spinNs` before it, then a spin.
void sleepUntilNs(std::int64_t deadlineNs, std::int64_t spinNs);

}  // namespace desktop
