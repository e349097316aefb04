// `intro --check-flashes`: the show on the virtual clock through the presentation pipeline, as the
// window and the videos show it (flashing full or reduced), counted by the flash analyser
// (host/present/flash_analyser.hpp). Prints every second with a flash or more, the scene it lies
// in and its counts, then the runs of retraces at which most of the picture alternates (its light
// turns back at every retrace by any amount, flash or not: FlashCounts::pixelsTurningBack), then
// a verdict; exit code 0 when no second has more than two flashes of either kind, 3 when one has,
// 1 when the check could not be run or standard output could not take the report, 128 + N when
// signal N stopped it.
#pragma once

#include "host/common/options.hpp"

namespace check {

int checkFlashes(const host::Options& options);

}  // namespace check
