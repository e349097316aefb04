// Which of SDL's video drivers the window uses, and why none could be had.
#pragma once

#include <string>

namespace desktop {

// Starts SDL's video with the driver the user chose (SDL_VIDEODRIVER) or the one that fits this
// session. `driver` is empty when no display can be reached; SDL is then not left started.
struct VideoStart {
  std::string driver;
  bool chosenByUser = false;
};
VideoStart startVideo();

// Why no window could be opened, naming the display that was asked for.
std::string noDisplayReason();

}  // namespace desktop
