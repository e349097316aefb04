// The bar in the window's pixels, from the bar's model (bar.hpp): where the strip, the track, the
// scenes' marks and labels, the closing delay's stretch, the knob, the time and the preview stand
// in a picture of a given size, and which moment a pointer on it names. The page lays out the
// same model with its own elements (web/page.css, controls.js) by the same rules: each label
// where its scene starts, shortened to the room before the next mark or left out where not even a
// few letters fit; the time beside the track where the track keeps two thirds of the width, under
// it otherwise.
//
// When it is shown is the window's rule here too: on a movement of the pointer, for kBarIdleNs
// after it, and all the while the show is paused or over, or the pointer is on the bar or drags
// the knob (as a video player's on-screen controller does); the key help, while it is up, hides
// it.
#pragma once

#include <cstdint>
#include <string>

#include "host/present/bar_drawing.hpp"

namespace player {

// The bar stays this long after the pointer last moved, while the show plays.
inline constexpr std::int64_t kBarIdleNs = 2'000'000'000;

// `text` in at most `roomPx` pixels of letters `charPx` wide: whole when it fits; else cut, with
// a "." at its end (after any space or hyphen it would follow is dropped), when three letters still
// fit; else empty (left out).
std::string fitLabel(const std::string& text, int roomPx, int charPx);

class BarLayout {
 public:
  // The bar along the bottom of a picture `width` x `height` pixels, its letters the 8x16 font
  // enlarged `scale` times.
  BarLayout(int width, int height, int scale);

  // The bar as drawn at the moment `clockNs` on the show's clock: the knob, the part played, the
  // time; no preview.
  present::BarDrawing at(std::int64_t clockNs) const;
  // Adds the preview for the pointer at `pointerX`: a thumbnail of thumbWidth() x thumbHeight()
  // (its pixels are the caller's) with `label` under it, over the bar, centred on the pointer
  // and kept inside the picture.
  void addPreview(present::BarDrawing& bar, int pointerX, const std::string& label) const;

  // Whether (x, y) is on the strip at all (a click there does not reach the picture), and on the
  // part that seeks: the labels and the track, across the track's width.
  bool onStrip(int x, int y) const;
  bool seeks(int x, int y) const;
  // The moment on the show's clock under the pointer at `x` (clamped to the track's ends).
  std::int64_t clockAt(int x) const;

  int thumbWidth() const { return thumbW_; }
  int thumbHeight() const { return thumbH_; }
  bool timeBeside() const { return timeBeside_; }
  const present::BarDrawing& base() const { return base_; }

 private:
  int width_;
  int height_;
  int scale_;
  int seekBottom_ = 0;  // the part that seeks ends above this row
  bool timeBeside_ = false;
  int thumbW_ = 0;
  int thumbH_ = 0;
  present::BarText time_;
  present::BarDrawing base_;  // the strip, the track, the marks, the labels, the closing delay
};

}  // namespace player
