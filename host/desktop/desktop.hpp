// The desktop host: the show in a window on the wall clock.
#pragma once

#include "host/common/options.hpp"

namespace desktop {

// `intro` with no mode option: plays the show; returns the exit code.
int play(const host::Options& options);

// SDL's version, as built and as loaded, for intro --version.
host::LibraryVersion sdlVersion();

}  // namespace desktop
