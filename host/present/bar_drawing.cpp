#include "host/present/bar_drawing.hpp"

#include <algorithm>

#include "host/present/overlay.hpp"

namespace present {

namespace {

// The bar's colours, none of them pure white: the letters and the knob a shade off it, as the
// page's are, so that what is white over the picture is the messages' alone. The knob's colour is
// the bar's alone too: the letters are lighter (240/256 of white over a dark pixel is at least
// 0xEF), the track, the marks and the strip darker, and no 6-bit colour of the show expands to it
// (58 gives 0xEB).
constexpr std::uint32_t kWhite = 0xFFFFFFFFU;
constexpr std::uint32_t kBlack = 0xFF000000U;
constexpr std::uint32_t kKnob = 0xFFE8E8E8U;
constexpr std::uint32_t kMark = 0xFFE0E0E0U;
constexpr int kTextOpacity = 240;

Rect moved(Rect r, Rect area) {
  return {r.x + area.x, r.y + area.y, r.w, r.h};
}

}  // namespace

Scaler::Rows drawBar(const BarDrawing& bar, const FontBytes& font, std::uint32_t* out,
                     int pitchPixels, Rect area) {
  if (!bar.shown() || area.w <= 0 || area.h <= 0) return {};
  const int s = bar.scale;
  const Rect strip = moved(bar.strip, area);
  shadeBox(out, pitchPixels, area, strip, 224);
  const Rect track = moved(bar.track, area);
  fillBox(out, pitchPixels, area, track, kWhite, 64);
  fillBox(out, pitchPixels, area, {track.x, track.y, bar.playedX - bar.track.x, track.h}, kWhite,
          200);
  // The closing delay: the final picture held, striped apart from the scenes.
  const Rect closing = moved(bar.closing, area);
  for (int y = 0; y < closing.h; ++y)
    for (int x = 0; x < closing.w; ++x)
      if (((x + y) / (2 * s)) % 2 == 0)
        fillBox(out, pitchPixels, area, {closing.x + x, closing.y + y, 1, 1}, kBlack, 120);
  for (const Rect& m : bar.marks) fillBox(out, pitchPixels, area, moved(m, area), kMark, 220);
  const Rect knob = moved(bar.knob, area);
  fillBox(out, pitchPixels, area, {knob.x - 1, knob.y - 1, knob.w + 2, knob.h + 2}, kBlack, 200);
  fillBox(out, pitchPixels, area, knob, kKnob, 256);
  for (const BarText& t : bar.texts)
    drawText(font, t.text, area.x + t.x, area.y + t.y, s, kTextOpacity, out, pitchPixels, area);
  int first = strip.y, last = strip.y + strip.h;
  if (bar.previewBox.w > 0 && bar.previewBox.h > 0) {
    const Rect box = moved(bar.previewBox, area);
    fillBox(out, pitchPixels, area, box, 0xFF101010U, 256);
    const Rect thumb = moved(bar.thumb, area);
    if (bar.thumbPixels.size() == static_cast<std::size_t>(thumb.w) * thumb.h) {
      const int x0 = std::max(thumb.x, area.x), x1 = std::min(thumb.x + thumb.w, area.x + area.w);
      const int y0 = std::max(thumb.y, area.y), y1 = std::min(thumb.y + thumb.h, area.y + area.h);
      for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitchPixels;
        const std::uint32_t* from =
            bar.thumbPixels.data() + static_cast<std::ptrdiff_t>(y - thumb.y) * thumb.w;
        for (int x = x0; x < x1; ++x) row[x] = from[x - thumb.x];
      }
    }
    drawText(font, bar.previewLabel.text, area.x + bar.previewLabel.x, area.y + bar.previewLabel.y,
             s, kTextOpacity, out, pitchPixels, area);
    first = std::min(first, box.y);
    last = std::max(last, box.y + box.h);
  }
  first = std::max(first, area.y);
  last = std::min(last, area.y + area.h);
  if (first >= last) return {};
  return {first, last};
}

void thumbnail(const Picture& picture, int w, int h, std::vector<std::uint32_t>& out) {
  out.assign(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)),
             kBlack);
  for (int ty = 0; ty < h; ++ty) {
    const int y0 = ty * kHeight / h, y1 = std::max(y0 + 1, (ty + 1) * kHeight / h);
    for (int tx = 0; tx < w; ++tx) {
      const int x0 = tx * kWidth / w, x1 = std::max(x0 + 1, (tx + 1) * kWidth / w);
      std::uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const std::uint32_t c = picture.at(x, y);
          r += (c >> 16) & 0xFF;
          g += (c >> 8) & 0xFF;
          b += c & 0xFF;
          ++n;
        }
      out[static_cast<std::size_t>(ty) * static_cast<std::size_t>(w) +
          static_cast<std::size_t>(tx)] = kBlack | ((r / n) << 16) | ((g / n) << 8) | (b / n);
    }
  }
}

}  // namespace present
