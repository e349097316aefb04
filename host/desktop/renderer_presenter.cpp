/*
 * Draws the window through an SDL renderer: the picture is scaled on the processor into a
 * streaming texture, which is then copied unscaled between black bars. relayout() makes the scaler
 * and the texture for the current output size, so it must run before the first present() and after
 * a change of size. Failures to create or lock something end in sdlFailed(), which throws.
 */
#include <algorithm>
#include <stdexcept>

#include "host/desktop/presenter.hpp"

namespace desktop {

void sdlFailed(const char* what) {
  // SDL keeps only its latest error, so call this straight after the call that failed.
  throw std::runtime_error(std::string("cannot ") + what + ": " + SDL_GetError());
}

RendererPresenter::RendererPresenter(SDL_Window* window, const host::Options& options, Uint32 flags)
    : Presenter(window, options) {
  renderer_ = SDL_CreateRenderer(window, -1, flags);
  if (renderer_ == nullptr) sdlFailed("draw in the window");
}

RendererPresenter::~RendererPresenter() {
  // The texture goes first, because destroying a renderer also frees its textures and would leave
  // this pointer dangling.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

std::string RendererPresenter::name() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return "unknown";
  return info.name;
}

bool RendererPresenter::relayout() {
  int w = 0, h = 0;
  // The renderer's size is in pixels; the window's, used only if that query fails, can be smaller
  // on a HiDPI display.
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  const present::Rect before = area_;
  layOut(w, h);
  // A picture that only moved keeps its texture, since present() reads the position from area_
  // each time.
  if (texture_ != nullptr && area_.w == before.w && area_.h == before.h) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // The scaler writes 0xFFRRGGBB: in the window's own format when that is one of the two that
  // this matches, so that the renderer's copy is a plain copy.
  const Uint32 windowFormat = SDL_GetWindowPixelFormat(window_);
  const Uint32 format =
      windowFormat == SDL_PIXELFORMAT_ARGB8888 ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
  texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, area_.w, area_.h);
  // On failure texture_ is already null here, so the destructor does not destroy the old texture
  // again.
  if (texture_ == nullptr) sdlFailed("make the picture's texture");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  return true;
}

void RendererPresenter::present(const present::Picture& picture, const present::Overlay& overlay,
                                const present::FontBytes& font) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) sdlFailed("fill the texture");
  scaler_->scale(picture, pixels, pitch);
  // The pitch is in bytes and the overlay wants pixels of four bytes. The texture holds the
  // picture alone, so its area starts at 0, 0.
  if (overlay.visible())
    present::drawOverlay(overlay, font, static_cast<std::uint32_t*>(pixels), pitch / 4,
                         {0, 0, area_.w, area_.h});
  SDL_UnlockTexture(texture_);
  // Black bars around the picture; the picture's own area is overwritten in full.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // With a 1000x600 output and the picture 800x600 at x 100, the top and bottom bars have no
  // height and are skipped, and the side bars are 100 wide.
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

}  // namespace desktop
