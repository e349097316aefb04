/*
 * Repeats each source pixel up to the 4:3 size and converts its colour, into packed RGB or into
 * the three planes of a video frame. Both paths take their rows from sourceRowOf(), so they show
 * the same source row at the same height. A RetraceView is wrapped as an indexed Picture with an
 * expanded palette and then follows the ordinary path. Yuv420Converter works out its row and
 * column maps once, when constructed; convert() turns colours into YuvEntry values and gives
 * fill() a lookup by source pixel. The caller provides the output buffers, large enough for the
 * whole picture.
 */
#include "host/export/picture.hpp"

#include <cmath>
#include <cstring>

#include "host/present/colours.hpp"

namespace exporter {
namespace {

// Rounds down, multiplying before dividing so that no precision is lost. At scale 5 (height 1200)
// rows 0 to 5 give source row 0 and row 6 gives 6 * 200 / 1200 = 1. At scale 1 (height 240) rows 0
// and 1 both give 0 and rows 2 to 5 give 1 to 4, so one source row in five is doubled. The result
// never falls from one row to the next, so equal rows are neighbours and can be copied from the
// row above.
int sourceRowOf(int outputRow, int height) {
  return static_cast<int>(static_cast<std::int64_t>(outputRow) * display::kHeight / height);
}

void putRgb(std::uint8_t* out, std::uint32_t argb) {
  out[0] = static_cast<std::uint8_t>(argb >> 16);
  out[1] = static_cast<std::uint8_t>(argb >> 8);
  out[2] = static_cast<std::uint8_t>(argb);
}

}  // namespace

void expandToRgb(const present::Picture& picture, std::span<std::uint8_t> rgb) {
  for (int y = 0; y < display::kHeight; ++y)
    for (int x = 0; x < display::kWidth; ++x)
      putRgb(rgb.data() + 3 * (std::size_t(y) * display::kWidth + std::size_t(x)),
             picture.at(x, y));
}

void scaleToRgb(const present::Picture& picture, int scale, std::span<std::uint8_t> rgb) {
  const PictureSize size = aspectSize(scale);
  const std::size_t rowBytes = std::size_t(size.width) * 3;
  // No source row is -1, so the first output row is drawn in full and the copy below never reaches
  // back before the buffer.
  int previousSource = -1;
  for (int y = 0; y < size.height; ++y) {
    std::uint8_t* out = rgb.data() + std::size_t(y) * rowBytes;
    const int sy = sourceRowOf(y, size.height);
    if (sy == previousSource) {
      std::memcpy(out, out - rowBytes, rowBytes);
      continue;
    }
    previousSource = sy;
    for (int sx = 0; sx < display::kWidth; ++sx) {
      const std::uint32_t c = picture.at(sx, sy);
      for (int k = 0; k < scale; ++k) {
        putRgb(out, c);
        out += 3;
      }
    }
  }
}

void scaleToRgb(const display::RetraceView& view, int scale, std::span<std::uint8_t> rgb) {
  // Picture only points to the palette, so this local has to live until the call below returns.
  const present::Palette palette = present::paletteOf(view.dac);
  scaleToRgb(present::Picture{view.picture.data(), &palette, nullptr}, scale, rgb);
}

// Cb and Cr are the distances of blue and red from luma, divided so that they span -0.5 to 0.5.
// White has luma 1 and gives Y' 16 + 219 = 235 with both chromas at 128. Pure blue has luma
// 0.0722, so cb is 0.9278 / 1.8556 = 0.5 and cb256 is (128 + 112) * 256 = 61440, which is 240 in
// whole steps.
YuvEntry yuvOf(std::uint32_t argb) {
  // BT.709: Kr = 0.2126, Kb = 0.0722; limited range scales luma to 219 and chroma to 224 steps.
  constexpr double kr = 0.2126;
  constexpr double kb = 0.0722;
  constexpr double kg = 1.0 - kr - kb;
  const double r = double((argb >> 16) & 0xFF) / 255.0;
  const double g = double((argb >> 8) & 0xFF) / 255.0;
  const double b = double(argb & 0xFF) / 255.0;
  const double luma = kr * r + kg * g + kb * b;
  const double cb = (b - luma) / (2.0 * (1.0 - kb));
  const double cr = (r - luma) / (2.0 * (1.0 - kr));
  YuvEntry e;
  e.y = static_cast<std::uint8_t>(std::lround(16.0 + 219.0 * luma));
  e.cb256 = static_cast<std::int32_t>(std::lround((128.0 + 224.0 * cb) * 256.0));
  e.cr256 = static_cast<std::int32_t>(std::lround((128.0 + 224.0 * cr) * 256.0));
  return e;
}

std::array<YuvEntry, 256> yuvTable(std::span<const std::uint8_t, display::kDacBytes> dac) {
  const present::Palette palette = present::paletteOf(dac);
  std::array<YuvEntry, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) table[i] = yuvOf(palette[i]);
  return table;
}

Yuv420Converter::Yuv420Converter(int scale) : scale_(scale), size_(aspectSize(scale)) {
  sourceRow_.resize(std::size_t(size_.height));
  for (int y = 0; y < size_.height; ++y) sourceRow_[std::size_t(y)] = sourceRowOf(y, size_.height);
  const int chromaWidth = size_.width / 2;
  chromaColumn0_.resize(std::size_t(chromaWidth));
  chromaColumn1_.resize(std::size_t(chromaWidth));
  // A chroma sample covers output columns 2 * cx and 2 * cx + 1, which may belong to different
  // source pixels. At scale 5, cx = 2 covers columns 4 and 5, so source columns 0 and 1 are mixed;
  // cx = 1 covers 2 and 3, both in source column 0.
  for (int cx = 0; cx < chromaWidth; ++cx) {
    chromaColumn0_[std::size_t(cx)] = (2 * cx) / scale;
    chromaColumn1_[std::size_t(cx)] = (2 * cx + 1) / scale;
  }
}

void Yuv420Converter::convert(const present::Picture& picture, std::uint8_t* yPlane,
                              std::ptrdiff_t yStride, std::uint8_t* cbPlane,
                              std::ptrdiff_t cbStride, std::uint8_t* crPlane,
                              std::ptrdiff_t crStride) const {
  if (picture.indexed()) {
    // With a palette, 256 conversions serve the whole picture, however many pixels share a colour.
    std::array<YuvEntry, 256> table{};
    for (std::size_t i = 0; i < 256; ++i) table[i] = yuvOf((*picture.palette)[i]);
    const std::uint8_t* indices = picture.indices;
    fill([&](std::size_t i) -> const YuvEntry& { return table[indices[i]]; }, yPlane, yStride,
         cbPlane, cbStride, crPlane, crStride);
    return;
  }
  // Without indices there is no small set of colours to tabulate, so each source pixel gets its
  // own entry, still converted once however large the scale.
  std::vector<YuvEntry> entries(display::kPictureBytes);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = yuvOf((*picture.rgb)[i]);
  fill([&](std::size_t i) -> const YuvEntry& { return entries[i]; }, yPlane, yStride, cbPlane,
       cbStride, crPlane, crStride);
}

void Yuv420Converter::convert(const display::RetraceView& view, std::uint8_t* yPlane,
                              std::ptrdiff_t yStride, std::uint8_t* cbPlane,
                              std::ptrdiff_t cbStride, std::uint8_t* crPlane,
                              std::ptrdiff_t crStride) const {
  const present::Palette palette = present::paletteOf(view.dac);
  convert(present::Picture{view.picture.data(), &palette, nullptr}, yPlane, yStride, cbPlane,
          cbStride, crPlane, crStride);
}

// The definition can stay out of the header because only convert() in this file instantiates it.
// Strides may be wider than the picture: just the visible bytes of a row are written, and padding
// is left as it was.
template <typename EntryOf>
void Yuv420Converter::fill(const EntryOf& entryOf, std::uint8_t* yPlane, std::ptrdiff_t yStride,
                           std::uint8_t* cbPlane, std::ptrdiff_t cbStride, std::uint8_t* crPlane,
                           std::ptrdiff_t crStride) const {
  // Luma: one lookup per source pixel, repeated across its block; repeated rows are copied.
  int previousSource = -1;
  for (int y = 0; y < size_.height; ++y) {
    std::uint8_t* out = yPlane + y * yStride;
    const int sy = sourceRow_[std::size_t(y)];
    if (sy == previousSource) {
      std::memcpy(out, out - yStride, std::size_t(size_.width));
      continue;
    }
    previousSource = sy;
    const std::size_t row = std::size_t(sy) * display::kWidth;
    for (int sx = 0; sx < display::kWidth; ++sx) {
      const std::uint8_t v = entryOf(row + std::size_t(sx)).y;
      for (int k = 0; k < scale_; ++k) *out++ = v;
    }
  }

  // Chroma: the mean of the four output pixels under each sample.
  const int chromaWidth = size_.width / 2;
  const int chromaHeight = size_.height / 2;
  int previous0 = -1;
  int previous1 = -1;
  for (int cy = 0; cy < chromaHeight; ++cy) {
    std::uint8_t* cbOut = cbPlane + cy * cbStride;
    std::uint8_t* crOut = crPlane + cy * crStride;
    const int s0 = sourceRow_[std::size_t(2 * cy)];
    const int s1 = sourceRow_[std::size_t(2 * cy + 1)];
    // A chroma row may be copied only if both output rows under it come from the same source rows
    // as before. At scale 5 each source row fills three chroma rows, so two of the three are
    // copies; at scale 1 a sample often straddles two source rows.
    if (s0 == previous0 && s1 == previous1) {
      std::memcpy(cbOut, cbOut - cbStride, std::size_t(chromaWidth));
      std::memcpy(crOut, crOut - crStride, std::size_t(chromaWidth));
      continue;
    }
    previous0 = s0;
    previous1 = s1;
    const std::size_t row0 = std::size_t(s0) * display::kWidth;
    const std::size_t row1 = std::size_t(s1) * display::kWidth;
    for (int cx = 0; cx < chromaWidth; ++cx) {
      const auto x0 = std::size_t(chromaColumn0_[std::size_t(cx)]);
      const auto x1 = std::size_t(chromaColumn1_[std::size_t(cx)]);
      const YuvEntry& a = entryOf(row0 + x0);
      const YuvEntry& b = entryOf(row0 + x1);
      const YuvEntry& c = entryOf(row1 + x0);
      const YuvEntry& d = entryOf(row1 + x1);
      // The sum of four values in 1/256 steps is the mean times 1024; adding 512 before the shift
      // by 10 rounds to nearest. Four pure blues give (245760 + 512) >> 10 = 240.
      cbOut[cx] = static_cast<std::uint8_t>((a.cb256 + b.cb256 + c.cb256 + d.cb256 + 512) >> 10);
      crOut[cx] = static_cast<std::uint8_t>((a.cr256 + b.cr256 + c.cr256 + d.cr256 + 512) >> 10);
    }
  }
}

}  // namespace exporter
