#include <algorithm>
#include <cstdint>

#include "host/desktop/presenter.hpp"

namespace desktop {

void Presenter::layOut(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  const present::Rect area = present::pictureRect(w, h, aspect_);
  outW_ = w;
  outH_ = h;
  if (!scaler_ || scaler_->width() != area.w || scaler_->height() != area.h)
    scaler_.emplace(area.w, area.h, filter_);
  area_ = area;
}

bool SurfacePresenter::relayout() {
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) sdlFailed("draw in the window");
  const Uint32 f = surface_->format->format;
  if (f != SDL_PIXELFORMAT_RGB888 && f != SDL_PIXELFORMAT_ARGB8888) {
    surface_ = nullptr;
    return false;
  }
  barsDrawn_ = false;
  layOut(surface_->w, surface_->h);
  return true;
}

void SurfacePresenter::present(const present::Picture& picture, const present::Overlay& overlay,
                               const present::FontBytes& font) {
  // A surface that went stale (the window changed size before its event came) is fetched again.
  if (surface_ == nullptr && !relayout()) sdlFailed("draw in the window");
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  auto* base = static_cast<std::uint8_t*>(surface_->pixels);
  // The surface keeps its pixels from one picture to the next: only what changed is drawn and
  // the rows that changed are sent. The rows an overlay drew over last time are drawn again in
  // full, and the overlay of this picture, if any, over them.
  const present::Scaler::Rows under{overlayRows_.first - area_.y, overlayRows_.last - area_.y};
  present::Scaler::Rows rows = scaler_->scale(
      picture, base + static_cast<std::ptrdiff_t>(area_.y) * surface_->pitch + area_.x * 4,
      surface_->pitch, barsDrawn_, under);
  if (!rows.empty()) rows = {rows.first + area_.y, rows.last + area_.y};
  overlayRows_ = {};
  if (overlay.visible())
    overlayRows_ = present::drawOverlay(overlay, font, reinterpret_cast<std::uint32_t*>(base),
                                        surface_->pitch / 4, area_);
  if (!overlayRows_.empty())
    rows = rows.empty() ? overlayRows_
                        : present::Scaler::Rows{std::min(rows.first, overlayRows_.first),
                                                std::max(rows.last, overlayRows_.last)};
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
    if (SDL_UpdateWindowSurface(window_) != 0) surface_ = nullptr;
    return;
  }
  if (rows.empty()) return;
  const SDL_Rect changed{area_.x, rows.first, area_.w, rows.last - rows.first};
  if (SDL_UpdateWindowSurfaceRects(window_, &changed, 1) != 0) surface_ = nullptr;
}

}  // namespace desktop
