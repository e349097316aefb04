// Which of SDL's video drivers the window uses, and why none could be had.
#pragma once

#include <string>

namespace desktop {

// Starts SDL's video with the driver the user chose (SDL_VIDEODRIVER, when it is not empty) or
// the one that fits this session. `driver` is empty when none could start; SDL is then not left
// started. When the user named the driver, that driver is the cause, not the display: `error`
// then holds SDL's reason.
struct VideoStart {
  std::string driver;
  bool chosenByUser = false;
  std::string chosenDriver;  // SDL_VIDEODRIVER as the user set it
  std::string error;         // why the chosen driver could not start
};
VideoStart startVideo();

// Why no window could be opened, naming the display that was asked for.
std::string noDisplayReason();

}  // namespace desktop
