#include "host/desktop/video_driver.hpp"

#include <SDL.h>

#include <cstdlib>

namespace desktop {

VideoStart startVideo() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  VideoStart start;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  start.chosenByUser = chosen != nullptr && *chosen != '\0';
  if (start.chosenByUser) start.chosenDriver = chosen;
  if (!start.chosenByUser) {
    // Without XDG_RUNTIME_DIR no Wayland compositor can be reached; leaving Wayland out spares
    // the user the Wayland library's own complaint before ours.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((runtimeDir == nullptr || *runtimeDir == '\0') && (wayland == nullptr || *wayland != '/'))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (start.chosenByUser) {
      const char* error = SDL_GetError();
      start.error = error != nullptr && *error != '\0' ? error : "SDL gave no reason";
    }
    return start;
  }
  const char* driverName = SDL_GetCurrentVideoDriver();
  const std::string driver = driverName != nullptr ? driverName : "";
  // Without a display SDL quietly falls back to a driver that shows nothing.
  if (!start.chosenByUser && (driver == "offscreen" || driver == "dummy" || driver.empty())) {
    SDL_Quit();
    return start;
  }
  if (driver == "x11") {
    // Variables the user sets win over these.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  start.driver = driver.empty() ? "unknown" : driver;
  return start;
}

std::string noDisplayReason() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x != nullptr && *x != '\0') return std::string("cannot reach the X display ") + x;
  if (wayland != nullptr && *wayland != '\0')
    return std::string("cannot reach the Wayland display ") + wayland;
  return "no X11 or Wayland display";
}

}  // namespace desktop
