// INTRO_PACING_REPORT=1: one line on stderr at the end of a window run, with the deadline errors,
// the missed retraces, the pictures presented and the processor time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/player/pacing.hpp"
#include "host/player/player.hpp"

namespace desktop {

class Window;

// The processor time this process has used, in seconds.
double processorSeconds();

struct PacingRun {
  std::string driver;
  std::int64_t startNs = 0;         // on the wall clock
  double processorAtStart = 0;      // processorSeconds() then
  std::uint64_t picturesShown = 0;  // pictures drawn in the window
  double fillProcessor = 0;         // the processor time of the store's fill and the flash count
};

// The statistics overlay's lines (`i`) for the window: the display's rate as SDL reports it, the
// renderer and the video driver, the player's pacing (retraces missed, the deadline error), the
// pictures the window presented, and the refreshes of a display faster than the show that showed
// a picture again (R / 70 refreshes a retrace).
std::vector<std::string> windowStatistics(const player::Player& player, const Window& window,
                                          std::uint64_t presented);

void reportPacing(const player::PacingSummary& summary, const Window& window, const PacingRun& run);

}  // namespace desktop
