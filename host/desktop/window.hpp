// The window the show plays in. The picture is scaled by our own code (scaler.hpp) to exactly
// the size it takes in the window, so the pixels on screen are the same whatever draws them, and
// what is left to SDL is a copy.
//
// Two ways to get the pixels on screen. Where the window system's pixels are the program's own
// (X11, and SDL's dummy driver), the scaler writes straight into the window's surface, which goes
// to the X server through shared memory: one pass over the shown pixels per picture, no GL (GL
// under Xvfb is Mesa's software rasteriser at several times the cost). Elsewhere (Wayland, other
// systems, HiDPI displays) an SDL renderer copies a streaming texture 1:1 into the letterbox, in
// the renderer's output pixels. SDL_RENDER_DRIVER chooses the renderer path on X11 too.
// Presenting never waits for the display's refresh (vsync off): the host paces the pictures.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

#include "display/vga.hpp"
#include "host/common/options.hpp"
#include "host/desktop/scaler.hpp"

namespace desktop {

// The first window size is scale x (320 x 240): --scale when given, otherwise the largest scale
// whose window fits in 90% of the display's usable area (at least 1).
int firstWindowScale(const host::Options& options, int usableW, int usableH);

class Window {
 public:
  explicit Window(const host::Options& options);  // throws std::runtime_error
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Follows a change of the window's size (or of its display): a new picture rectangle.
  void relayout();
  // Shows the picture of `view`, letterboxed.
  void present(const display::RetraceView& view);
  void toggleFullscreen();
  // The window lost its contents: the next present draws all of it again.
  void redrawAll() { barsDrawn_ = false; }

  std::string rendererName() const;
  int refreshHz() const { return refreshHz_; }
  int outputWidth() const { return outW_; }
  int outputHeight() const { return outH_; }
  Rect pictureArea() const { return area_; }

 private:
  host::Options options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::optional<Scaler> scaler_;
  Rect area_;
  int outW_ = 0;
  int outH_ = 0;
  int refreshHz_ = 0;
  // The window surface path: the surface, and whether the bars around the picture are drawn.
  bool useSurface_ = false;
  SDL_Surface* surface_ = nullptr;
  bool barsDrawn_ = false;
};

}  // namespace desktop
