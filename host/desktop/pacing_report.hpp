// INTRO_PACING_REPORT=1: one line on stderr at the end of a window run, with the deadline errors,
// the missed retraces, the pictures presented and the processor time.
#pragma once

#include <cstdint>
#include <string>

#include "host/player/pacing.hpp"

namespace desktop {

class Window;

// The processor time this process has used, in seconds.
double processorSeconds();

struct PacingRun {
  std::string driver;
  std::int64_t startNs = 0;         // on the wall clock
  double processorAtStart = 0;      // processorSeconds() then
  std::uint64_t picturesShown = 0;  // pictures drawn in the window
};

void reportPacing(const player::PacingSummary& summary, const Window& window, const PacingRun& run);

}  // namespace desktop
