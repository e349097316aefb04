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

// The first window size: scale x (320 x 240), or scale x (320 x 200) with square pixels. The
// scale is --scale when the window fits in the display's usable area, otherwise the largest that
// does (then `reduced` is set); without --scale the largest whose window fits in 90% of it. At
// least 1.
struct WindowSize {
  int scale = 1;
  int width = 320;
  int height = 240;
  bool reduced = false;
};
WindowSize firstWindowSize(const host::Options& options, int usableW, int usableH);

class Window {
 public:
  explicit Window(const host::Options& options);  // throws std::runtime_error
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Follows a change of the window's size (or of its display): a new picture rectangle.
  void relayout();
  // Shows the picture, letterboxed, with the overlay over it.
  void present(const present::Picture& picture, const present::Overlay& overlay,
               const present::FontBytes& font) {
    presenter_->present(picture, overlay, font);
  }
  void toggleFullscreen();
  bool fullscreen() const;
  void setTitle(const std::string& title);
  void showCursor(bool shown);
  // The window lost its contents: the next present draws all of it again.
  void redrawAll() { presenter_->redrawAll(); }

  std::string rendererName() const { return presenter_->name(); }
  int refreshHz() const { return refreshHz_; }
  // The window's size in the window system's coordinates (the pointer's).
  void size(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }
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
