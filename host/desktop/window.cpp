/*
 * Opens the SDL window and chooses what draws into it. The constructor sizes the window from the
 * display, creates it, picks a surface or renderer presenter by video driver, and ends with a
 * first layout. That layout may replace the presenter, so nothing should keep a pointer to it
 * across relayout(). Fullscreen state is asked of SDL each time, not stored here.
 */
#include "host/desktop/window.hpp"

#include <cstdio>

namespace desktop {

WindowSize firstWindowSize(const host::Options& options, int usableW, int usableH) {
  const long long unitH = options.aspect == host::Aspect::square ? 200 : 240;
  // Whether scale s fits in tenths/10 of the usable area.
  auto fits = [&](int s, long long tenths) {
    // Counting in tenths keeps this in integers. For 4:3 in a 1024x768 area at 9 tenths, scale 2
    // passes (6400 <= 9216, 4800 <= 6912) and scale 3 fails (9600 > 9216), so the default is
    // 640x480.
    return s * 320LL * 10 <= usableW * tenths && s * unitH * 10 <= usableH * tenths;
  };
  WindowSize size;
  if (options.scale) {
    size.scale = *options.scale;
    // Scale 1 is kept even where it does not fit. Asking for 4 in 1024x768 stops at 3.
    while (size.scale > 1 && !fits(size.scale, 10)) {
      --size.scale;
      size.reduced = true;
    }
  } else {
    while (fits(size.scale + 1, 9)) ++size.scale;
  }
  size.width = 320 * size.scale;
  size.height = static_cast<int>(unitH) * size.scale;
  return size;
}

Window::Window(const host::Options& options) : options_(options) {
  SDL_Rect usable{0, 0, 1024, 768};
  // If neither query fills the rectangle, the 1024x768 above serves.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const WindowSize size = firstWindowSize(options, usable.w, usable.h);
  if (size.reduced)
    std::fprintf(stderr,
                 "intro: a window at --scale %d does not fit the display's usable area of %dx%d; "
                 "opening it at --scale %d\n",
                 *options.scale, usable.w, usable.h, size.scale);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("intro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, flags);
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
  // A refreshHz_ of 0 means unknown: the query failed or SDL reports no rate.
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0)
    refreshHz_ = mode.refresh_rate;
  relayout();
}

Window::~Window() {
  // The presenter was built on window_, and as a member it would otherwise outlive
  // SDL_DestroyWindow.
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void Window::relayout() {
  // The surface presenter returns false when it cannot write the surface's pixel format.
  if (presenter_->relayout()) return;
  // A display of another depth: the renderer converts.
  presenter_ = std::make_unique<RendererPresenter>(window_, options_, SDL_RENDERER_SOFTWARE);
  presenter_->relayout();
}

bool Window::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::setTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

void Window::showCursor(bool shown) {
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void Window::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // The new layout follows the size change the window system reports.
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace desktop
