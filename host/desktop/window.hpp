// The window the show plays in: its first size, fullscreen, and the presenter that puts the
// pictures in it (presenter.hpp). Presenting never waits for the display's refresh (vsync off):
// the player paces the pictures. SDL_RENDER_DRIVER chooses the renderer path on X11 too.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "host/common/options.hpp"
#include "host/desktop/presenter.hpp"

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
  // Shows the picture, letterboxed.
  void present(const present::Picture& picture) { presenter_->present(picture); }
  void toggleFullscreen();
  // The window lost its contents: the next present draws all of it again.
  void redrawAll() { presenter_->redrawAll(); }

  std::string rendererName() const { return presenter_->name(); }
  int refreshHz() const { return refreshHz_; }
  int outputWidth() const { return presenter_->outputWidth(); }
  int outputHeight() const { return presenter_->outputHeight(); }
  present::Rect pictureArea() const { return presenter_->pictureArea(); }

 private:
  host::Options options_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  int refreshHz_ = 0;
};

}  // namespace desktop
