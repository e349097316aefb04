#include "host/desktop/window.hpp"

namespace desktop {

int firstWindowScale(const host::Options& options, int usableW, int usableH) {
  if (options.scale) return *options.scale;
  int scale = 1;
  while (static_cast<long long>(scale + 1) * 320 * 10 <= static_cast<long long>(usableW) * 9 &&
         static_cast<long long>(scale + 1) * 240 * 10 <= static_cast<long long>(usableH) * 9)
    ++scale;
  return scale;
}

Window::Window(const host::Options& options) : options_(options) {
  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const int scale = firstWindowScale(options, usable.w, usable.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("intro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                             240 * scale, flags);
  if (window_ == nullptr) sdlFailed("open a window");
  SDL_SetWindowMinimumSize(window_, 160, 120);
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string driverName = driver != nullptr ? driver : "";
  if ((driverName == "x11" || driverName == "dummy" || driverName == "offscreen") &&
      SDL_getenv("SDL_RENDER_DRIVER") == nullptr)
    presenter_ = std::make_unique<SurfacePresenter>(window_, options_);
  else
    presenter_ = std::make_unique<RendererPresenter>(window_, options_, 0);
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0)
    refreshHz_ = mode.refresh_rate;
  relayout();
}

Window::~Window() {
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void Window::relayout() {
  if (presenter_->relayout()) return;
  // A display of another depth: the renderer converts.
  presenter_ = std::make_unique<RendererPresenter>(window_, options_, SDL_RENDERER_SOFTWARE);
  presenter_->relayout();
}

void Window::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // The new layout follows the size change the window system reports.
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace desktop
