// The two ways the window gets its pixels on screen, behind one interface.
//
// - SurfacePresenter: where the window system's pixels are the program's own (X11, and SDL's
//   dummy driver), the scaler writes straight into the window's surface, which goes to the X
//   server through shared memory: one pass over the shown pixels per picture, no GL (GL under
//   Xvfb is Mesa's software rasteriser at several times the cost). Only the rows that changed are
//   drawn and sent.
// - RendererPresenter: elsewhere (Wayland, other systems, HiDPI displays) an SDL renderer copies a
//   streaming texture 1:1 into the letterbox, in the renderer's output pixels.
//
// Either way the picture is scaled by our own code (host/present/scaler.hpp) to exactly the size
// it takes in the window, so the pixels on screen are the same whatever draws them.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "host/common/options.hpp"
#include "host/present/overlay.hpp"
#include "host/present/picture.hpp"
#include "host/present/scaler.hpp"

namespace desktop {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Follows the window's size. False when this way cannot draw in this window (a display of
  // another depth); the window then takes the renderer.
  virtual bool relayout() = 0;
  // Shows the picture with `overlay` over it (nothing when it is not visible).
  virtual void present(const present::Picture& picture, const present::Overlay& overlay,
                       const present::FontBytes& font) = 0;
  // The window lost its contents: the next present draws all of it again.
  virtual void redrawAll() = 0;
  virtual std::string name() const = 0;

  int outputWidth() const { return outW_; }
  int outputHeight() const { return outH_; }
  present::Rect pictureArea() const { return area_; }

 protected:
  Presenter(SDL_Window* window, const host::Options& options)
      : window_(window), aspect_(options.aspect), filter_(options.filter) {}
  // A new output size: the picture's place in it, and a scaler for its size.
  void layOut(int w, int h);

  SDL_Window* window_;
  host::Aspect aspect_;
  host::Filter filter_;
  std::optional<present::Scaler> scaler_;
  present::Rect area_;
  int outW_ = 0;
  int outH_ = 0;
};

class SurfacePresenter final : public Presenter {
 public:
  SurfacePresenter(SDL_Window* window, const host::Options& options) : Presenter(window, options) {}
  bool relayout() override;
  void present(const present::Picture& picture, const present::Overlay& overlay,
               const present::FontBytes& font) override;
  void redrawAll() override { barsDrawn_ = false; }
  std::string name() const override { return "window surface"; }

 private:
  SDL_Surface* surface_ = nullptr;
  bool barsDrawn_ = false;             // the bars around the picture are in the surface
  present::Scaler::Rows overlayRows_;  // the surface's rows that an overlay drew over
};

class RendererPresenter final : public Presenter {
 public:
  // `flags` for SDL_CreateRenderer; throws std::runtime_error when there is no renderer.
  RendererPresenter(SDL_Window* window, const host::Options& options, Uint32 flags);
  ~RendererPresenter() override;
  bool relayout() override;
  void present(const present::Picture& picture, const present::Overlay& overlay,
               const present::FontBytes& font) override;
  void redrawAll() override {}
  std::string name() const override;

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

// Throws std::runtime_error("cannot <what>: <SDL's reason>").
[[noreturn]] void sdlFailed(const char* what);

}  // namespace desktop
