// The window's bar as drawn over the scaled picture, in the output's own pixels: a dark
// translucent strip along the picture's bottom edge with the track, the scenes' marks and labels,
// the closing delay's striped stretch, the knob and the time, and over it the preview of the
// moment under the pointer. Where each part lies is the front-end kit's (host/player/bar_layout);
// this only draws. Like the rest of the on-screen display it never reaches a record, a
// screenshot or a video.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/present/picture.hpp"
#include "host/present/scaler.hpp"

namespace present {

// 256 glyphs of 16 rows each, one byte a row, bit 7 the leftmost pixel.
using FontBytes = std::array<std::uint8_t, 4096>;

// A line of the show's font at (x, y), its glyphs 8 x 16 enlarged by the drawing's scale.
struct BarText {
  int x = 0;
  int y = 0;
  std::string text;
};

// Every coordinate is relative to the picture's area.
struct BarDrawing {
  int scale = 1;            // the glyphs' enlargement
  Rect strip;               // the dark strip behind the bar
  Rect track;               // the bar itself
  int playedX = 0;          // the track left of here is the part played
  Rect closing;             // the closing delay's stretch, striped
  std::vector<Rect> marks;  // each scene's mark
  Rect knob;
  std::vector<BarText> texts;  // the labels and the time
  Rect previewBox;             // the preview's box (empty: no preview)
  // The preview's picture: `thumbPixels`, 0xAARRGGBB row by row, the caller's (valid while this
  // is drawn).
  Rect thumb;
  std::span<const std::uint32_t> thumbPixels;
  BarText previewLabel;

  bool shown() const { return strip.w > 0 && strip.h > 0; }
};

// Draws `bar` over `area` of an output of 0xAARRGGBB pixels, rows `pitchPixels` apart; returns the
// rows of the output it drew on.
Scaler::Rows drawBar(const BarDrawing& bar, const FontBytes& font, std::uint32_t* out,
                     int pitchPixels, Rect area);

// The preview's thumbnail of `picture`, `w` x `h` pixels: each the mean of the picture's pixels
// under it.
void thumbnail(const Picture& picture, int w, int h, std::vector<std::uint32_t>& out);

}  // namespace present
