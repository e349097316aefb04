#include "host/desktop/window.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace desktop {
namespace {

[[noreturn]] void sdlFailed(const char* what) {
  throw std::runtime_error(std::string("cannot ") + what + ": " + SDL_GetError());
}

}  // namespace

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
  useSurface_ = (driverName == "x11" || driverName == "dummy" || driverName == "offscreen") &&
                SDL_getenv("SDL_RENDER_DRIVER") == nullptr;
  if (!useSurface_) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) sdlFailed("draw in the window");
  }
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0)
    refreshHz_ = mode.refresh_rate;
  relayout();
}

Window::~Window() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

std::string Window::rendererName() const {
  if (useSurface_) return "window surface";
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return "unknown";
  return info.name;
}

void Window::relayout() {
  if (useSurface_) {
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) sdlFailed("draw in the window");
    const Uint32 f = surface_->format->format;
    if (f != SDL_PIXELFORMAT_RGB888 && f != SDL_PIXELFORMAT_ARGB8888) {
      // A display of another depth: the renderer path converts.
      useSurface_ = false;
      surface_ = nullptr;
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (renderer_ == nullptr) sdlFailed("draw in the window");
    }
  }
  int w = 0, h = 0;
  if (useSurface_) {
    w = surface_->w;
    h = surface_->h;
    barsDrawn_ = false;
    const Rect area = pictureRect(std::max(w, 1), std::max(h, 1), options_.aspect);
    outW_ = w;
    outH_ = h;
    if (!scaler_ || scaler_->width() != area.w || scaler_->height() != area.h)
      scaler_.emplace(area.w, area.h, options_.filter);
    area_ = area;
    return;
  }
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  w = std::max(w, 1);
  h = std::max(h, 1);
  const Rect area = pictureRect(w, h, options_.aspect);
  outW_ = w;
  outH_ = h;
  if (texture_ != nullptr && area.w == area_.w && area.h == area_.h) {
    area_ = area;
    return;
  }
  area_ = area;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // The scaler writes 0xFFRRGGBB: in the window's own format when that is one of the two that
  // this matches, so that the renderer's copy is a plain copy.
  const Uint32 windowFormat = SDL_GetWindowPixelFormat(window_);
  const Uint32 format =
      windowFormat == SDL_PIXELFORMAT_ARGB8888 ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
  texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
  if (texture_ == nullptr) sdlFailed("make the picture's texture");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  scaler_.emplace(area.w, area.h, options_.filter);
}

void Window::present(const display::RetraceView& view) {
  if (useSurface_ && surface_ == nullptr) relayout();
  if (useSurface_) {
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    auto* base = static_cast<std::uint8_t*>(surface_->pixels);
    // The surface keeps its pixels from one picture to the next: only the rows that changed
    // are drawn and sent.
    const Scaler::Rows rows =
        scaler_->scale(view.picture, view.dac,
                       base + static_cast<std::ptrdiff_t>(area_.y) * surface_->pitch + area_.x * 4,
                       surface_->pitch, barsDrawn_);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (!barsDrawn_) {
      // The bars stay in the surface until its size changes.
      const SDL_Rect bars[4] = {{0, 0, outW_, area_.y},
                                {0, area_.y + area_.h, outW_, outH_ - area_.y - area_.h},
                                {0, area_.y, area_.x, area_.h},
                                {area_.x + area_.w, area_.y, outW_ - area_.x - area_.w, area_.h}};
      for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface_, &bar, 0);
      barsDrawn_ = true;
      // A surface that went stale (the window changed size before its event came) is fetched
      // again for the next picture.
      if (SDL_UpdateWindowSurface(window_) != 0) surface_ = nullptr;
      return;
    }
    if (rows.empty()) return;
    const SDL_Rect picture{area_.x, area_.y + rows.first, area_.w, rows.last - rows.first};
    if (SDL_UpdateWindowSurfaceRects(window_, &picture, 1) != 0) surface_ = nullptr;
    return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) sdlFailed("fill the texture");
  scaler_->scale(view.picture, view.dac, pixels, pitch);
  SDL_UnlockTexture(texture_);
  // Black bars around the picture; the picture's own area is overwritten in full.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  const SDL_Rect bars[4] = {{0, 0, outW_, area_.y},
                            {0, area_.y + area_.h, outW_, outH_ - area_.y - area_.h},
                            {0, area_.y, area_.x, area_.h},
                            {area_.x + area_.w, area_.y, outW_ - area_.x - area_.w, area_.h}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  const SDL_Rect dst{area_.x, area_.y, area_.w, area_.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

void Window::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // The new layout follows the size change the window system reports.
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace desktop
