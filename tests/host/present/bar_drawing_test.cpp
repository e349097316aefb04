// The bar as drawn over the picture: inside its strip and its preview's box and nowhere else, in
// the area where it sits in a larger output; the knob in its own colour; the preview's thumbnail
// copied pixel for pixel, each the mean of the picture's pixels under it; the message standing
// above the strip while the bar is up.
#include "host/present/bar_drawing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/player/bar.hpp"
#include "host/player/bar_layout.hpp"
#include "host/player/player.hpp"
#include "host/present/overlay.hpp"

namespace present {
namespace {

// An output filled with one colour, the area inside a margin.
struct Output {
  static constexpr int kMargin = 10;
  int w, h, pitch;
  std::uint32_t fill;
  std::vector<std::uint32_t> px;
  Output(int width, int height, std::uint32_t colour = 0xFF808080U)
      : w(width),
        h(height),
        pitch(width + 2 * kMargin),
        fill(colour),
        px(std::size_t(pitch) * std::size_t(height + 2 * kMargin), colour) {}
  Rect area() const { return {kMargin, kMargin, w, h}; }
  std::uint32_t at(int x, int y) const {  // in the area's coordinates
    return px[std::size_t(y + kMargin) * std::size_t(pitch) + std::size_t(x + kMargin)];
  }
  bool changed(int x, int y) const { return at(x, y) != fill; }
};

bool inside(const Rect& r, int x, int y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

TEST(DrawBar, TheBarDrawsInsideItsStripAndPreviewBoxTheKnobInItsColourTheThumbnailAsGiven) {
  // On black, on a mid grey, on a dark grey whose darkened pixels under the letters come closest
  // to the knob's colour, and on white.
  for (const auto& [w, h, s, fill] :
       {std::tuple{320, 240, 1, 0xFF000000U}, std::tuple{640, 480, 1, 0xFF808080U},
        std::tuple{1024, 768, 2, 0xFF404040U}, std::tuple{640, 480, 1, 0xFFFFFFFFU}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " on " + std::to_string(fill));
    const player::BarLayout layout(w, h, s);
    BarDrawing bar = layout.at(player::clockOf(2500));
    layout.addPreview(bar, w / 2, player::previewLabel(player::clockOf(3000)));
    // A thumbnail whose every pixel is its own.
    std::vector<std::uint32_t> thumb(std::size_t(bar.thumb.w) * std::size_t(bar.thumb.h));
    for (std::size_t i = 0; i < thumb.size(); ++i) thumb[i] = 0xFF000000U | std::uint32_t(i * 7919);
    bar.thumbPixels = thumb;
    Output out(w, h, fill);
    const Scaler::Rows rows =
        drawBar(bar, overlayFont(FontBytes{}), out.px.data(), out.pitch, out.area());
    // The margin around the area stays as it was.
    for (int y = 0; y < h + 2 * Output::kMargin; ++y)
      for (int x = 0; x < out.pitch; ++x)
        if (x < Output::kMargin || x >= Output::kMargin + w || y < Output::kMargin ||
            y >= Output::kMargin + h) {
          ASSERT_EQ(out.px[std::size_t(y) * std::size_t(out.pitch) + std::size_t(x)], out.fill)
              << "outside the area at " << x << "," << y;
        }
    int knob = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool drawn = inside(bar.strip, x, y) || inside(bar.previewBox, x, y);
        if (!drawn) {
          ASSERT_FALSE(out.changed(x, y)) << "drawn at " << x << "," << y;
        }
        if (inside(bar.thumb, x, y)) {
          ASSERT_EQ(out.at(x, y), thumb[std::size_t(y - bar.thumb.y) * std::size_t(bar.thumb.w) +
                                        std::size_t(x - bar.thumb.x)])
              << x << "," << y;
        }
        if (inside(bar.knob, x, y)) {
          ASSERT_EQ(out.at(x, y), 0xFFE8E8E8U) << "the knob at " << x << "," << y;
          ++knob;
        } else if (drawn && !inside(bar.thumb, x, y)) {
          ASSERT_NE(out.at(x, y) & 0xFFFFFFU, 0xE8E8E8U)
              << "the knob's colour at " << x << "," << y;
          ASSERT_NE(out.at(x, y) & 0xFFFFFFU, 0xFFFFFFU) << "pure white at " << x << "," << y;
        }
      }
    EXPECT_EQ(knob, bar.knob.w * bar.knob.h);
    EXPECT_EQ(rows.first, Output::kMargin + bar.previewBox.y);
    EXPECT_EQ(rows.last, Output::kMargin + h);
  }
}

TEST(DrawBar, TheMessageStandsClearOfTheBar) {
  for (const bool withBar : {false, true}) {
    SCOPED_TRACE(withBar ? "with the bar" : "without");
    const player::BarLayout layout(640, 480, 1);
    Overlay overlay;
    overlay.message = {"Paused 0:18.11 / 1:08.09 - Orbiting blocks - retrace 1268"};
    overlay.opacity256 = 256;
    if (withBar) overlay.bar = layout.at(0);
    Output out(640, 480);
    drawOverlay(overlay, overlayFont(FontBytes{}), out.px.data(), out.pitch, out.area());
    // The message's letters are white; the bar has none.
    int lowest = -1;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (out.at(x, y) == 0xFFFFFFFFU) lowest = y;
    ASSERT_GE(lowest, 0) << "no message";
    // The message stands at the top, clear of where the bar is or would be.
    EXPECT_LT(lowest, layout.base().strip.y);
  }
}

TEST(DrawBar, EachPixelOfTheThumbnailIsTheMeanOfThePicturesPixelsUnderIt) {
  // Columns alternating black and a colour, rows alternating that and white: each 2x2 block
  // holds two of one and one of each other.
  std::array<std::uint8_t, display::kPictureBytes> indices{};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      indices[std::size_t(y * kWidth + x)] = std::uint8_t(y % 2 == 0 ? x % 2 : 2);
  Palette palette{};
  palette[0] = 0xFF000000U;
  palette[1] = 0xFF6040C8U;
  palette[2] = 0xFFFFFFFFU;
  Picture picture;
  picture.indices = indices.data();
  picture.palette = &palette;
  std::vector<std::uint32_t> out;
  thumbnail(picture, 160, 100, out);
  ASSERT_EQ(out.size(), 160u * 100u);
  // (0 + 0x60 + 0xFF + 0xFF) / 4 and so on.
  const std::uint32_t mean =
      0xFF000000U | ((0x60 + 0x1FE) / 4) << 16 | ((0x40 + 0x1FE) / 4) << 8 | ((0xC8 + 0x1FE) / 4);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], mean) << i;
  // A size that does not divide the picture's still covers it: the last pixel is the corner's.
  thumbnail(picture, 96, 72, out);
  ASSERT_EQ(out.size(), 96u * 72u);
  EXPECT_EQ(out.back() & 0xFF000000U, 0xFF000000U);
}

}  // namespace
}  // namespace present
