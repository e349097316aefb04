// Without a display the window cannot play the show: it goes to a video file instead.
#pragma once

#include <string>

#include "host/common/options.hpp"

namespace desktop {

// Records the show to the first free name of intro.mp4, intro-2.mp4, ... in the current
// directory, saying so (and `why`) on stderr; returns the exit code.
int recordInstead(const host::Options& options, const std::string& why);

}  // namespace desktop
