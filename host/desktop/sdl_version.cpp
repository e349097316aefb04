// SDL's version for intro --version. SDL_GetVersion needs no SDL_Init: it only reads the loaded
// library's own numbers.
#include <SDL.h>

#include "host/desktop/desktop.hpp"

namespace desktop {
namespace {

std::string text(const SDL_version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

host::LibraryVersion sdlVersion() {
  SDL_version built;
  SDL_VERSION(&built);
  SDL_version running;
  SDL_GetVersion(&running);
  return {"SDL", text(built), text(running)};
}

}  // namespace desktop
