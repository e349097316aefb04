// The window the show plays in: an SDL2 window and renderer, one streaming texture the size of
// the picture's rectangle in the window, filled each picture by `Scaler` (the colour table and
// the scaling in one pass on the processor), and black bars around it. The renderer never waits
// for the display's refresh; the host paces the pictures.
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
};

}  // namespace desktop
