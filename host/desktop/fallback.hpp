// Without a display the window cannot play the show: it goes to a video file instead.
#pragma once

#include <string>

#include "host/common/options.hpp"

namespace desktop {

// Records the show, saying so (and `why`) on stderr, to the first name of intro.mp4, intro-2.mp4,
// ... in the current directory that no file has; returns the exit code. No file is ever
// replaced: one that takes the name meanwhile (another run started at the same time) is kept and
// the video takes the next free name, which the last line names.
int recordInstead(const host::Options& options, const std::string& why);

}  // namespace desktop
