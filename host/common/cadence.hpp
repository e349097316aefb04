// The cadence of a display slower than the show: which of the show's pictures a display that
// refreshes R times a second shows, the one rule for the window and the exported videos.
//
// The show puts up a new picture every 1/70 s: the picture of retrace slot k (counted from the
// start of a run) is up from k / 70 s to (k + 1) / 70 s. A display of R Hz, its first refresh at
// the start of the run, refreshes at m / R s and shows the picture that is up at that moment:
// refresh m shows slot floor(m * 70 / R). So of every 70 pictures it shows R, evenly spread, the
// first of a run always among them; at 60 Hz every seventh picture is left out (slots 6, 13,
// 20, ...), at 50 Hz two of every seven (slots 3, 6, 10, 13, ...). A display of 70 Hz or more
// shows every picture.
#pragma once

#include <cstdint>

#include "show/timeline.hpp"

namespace host {

// The refreshes of a display of `refreshHz` (below 70) during the first `slots` retrace periods
// of a run: ceil(slots * R / 70), the refreshes at m / R s for m * 70 / R < slots.
constexpr std::int64_t refreshesDuring(std::int64_t slots, int refreshHz) {
  constexpr std::int64_t kRate = show::kRetracesPerSecond;
  return (slots * refreshHz + kRate - 1) / kRate;
}

// The slot whose picture refresh `refresh` (0 at the start of a run) shows.
constexpr std::int64_t slotShownBy(std::int64_t refresh, int refreshHz) {
  return refresh * std::int64_t{show::kRetracesPerSecond} / refreshHz;
}

// Whether the picture of retrace slot `slot` is shown on a display of `refreshHz` (0: unknown,
// which like 70 Hz or more, or a variable rate, shows every picture).
constexpr bool pictureShown(std::int64_t slot, int refreshHz) {
  if (refreshHz <= 0 || refreshHz >= int{show::kRetracesPerSecond}) return true;
  return refreshesDuring(slot + 1, refreshHz) > refreshesDuring(slot, refreshHz);
}

static_assert(!pictureShown(6, 60) && pictureShown(0, 60) && pictureShown(7, 60));
static_assert(refreshesDuring(show::kShowRetraces, 60) == 3624 &&
              refreshesDuring(show::kShowRetraces, 50) == 3020);

}  // namespace host
