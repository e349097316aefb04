// Turning one picture of the show, as the presentation pipeline hands it on (host/present: the
// colour indices with the colour table in 8-bit RGB, or a colour a pixel where a picture filter
// has been at work), into the pictures the export writes: 8-bit RGB at the show's own size, RGB
// scaled to the 4:3 shape with crisp pixels, and the Y'CbCr 4:2:0 planes that video encoders take.
//
// Scaling is nearest-neighbour: output column x shows source column x / scale, output row y shows
// source row y * 200 / height. At scale 5 every source pixel becomes a block of 5 x 6.
//
// Colour for video is BT.709 with limited range (Y' 16..235, Cb and Cr 16..240), the tagging that
// browsers expect. Where every pixel is one of 256 DAC entries, each picture gets a table of
// 256 (Y', Cb, Cr) values, and the planes are filled by looking pixels up in it: no general
// converter runs per pixel (a filtered picture is converted pixel by pixel, by the same rule). Luma
// is kept at the full output size, so edges stay as sharp as the RGB picture. Chroma is taken after
// the upscale: each chroma sample is the mean of the four output pixels it covers, so a colour can
// only reach the one output pixel next to its edge (a fifth of a source pixel at scale 5), never
// the next source pixel, as it would if the 320x200 picture were subsampled first and then
// enlarged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "display/vga.hpp"
#include "host/present/picture.hpp"

namespace exporter {

struct PictureSize {
  int width = 0;
  int height = 0;
};

// The 4:3 picture at `scale`: scale * 320 x scale * 240.
constexpr PictureSize aspectSize(int scale) {
  return {display::kWidth * scale, display::kWidth * 3 / 4 * scale};
}

// The 320x200 picture as 8-bit RGB, 3 bytes a pixel.
void expandToRgb(const present::Picture& picture, std::span<std::uint8_t> rgb);

// The 4:3 picture at `scale` as 8-bit RGB (aspectSize(scale), 3 bytes a pixel, no row padding).
void scaleToRgb(const present::Picture& picture, int scale, std::span<std::uint8_t> rgb);
// The same for a record as the show made it, each 6-bit component expanded as the window does it.
void scaleToRgb(const display::RetraceView& view, int scale, std::span<std::uint8_t> rgb);

// One DAC entry in BT.709 limited range. Cb and Cr are kept with 8 fractional bits so that the
// mean of four of them is rounded only once.
struct YuvEntry {
  std::uint8_t y = 16;
  std::int32_t cb256 = 128 * 256;
  std::int32_t cr256 = 128 * 256;
};

// One 8-bit RGB colour (0xAARRGGBB) in BT.709 limited range.
YuvEntry yuvOf(std::uint32_t argb);

std::array<YuvEntry, 256> yuvTable(std::span<const std::uint8_t, display::kDacBytes> dac);

// Fills Y'CbCr 4:2:0 planes of aspectSize(scale) from pictures of the show.
class Yuv420Converter {
 public:
  explicit Yuv420Converter(int scale);
  PictureSize size() const { return size_; }

  void convert(const present::Picture& picture, std::uint8_t* yPlane, std::ptrdiff_t yStride,
               std::uint8_t* cbPlane, std::ptrdiff_t cbStride, std::uint8_t* crPlane,
               std::ptrdiff_t crStride) const;
  // The same for a record as the show made it.
  void convert(const display::RetraceView& view, std::uint8_t* yPlane, std::ptrdiff_t yStride,
               std::uint8_t* cbPlane, std::ptrdiff_t cbStride, std::uint8_t* crPlane,
               std::ptrdiff_t crStride) const;

 private:
  // Fills the planes with `entryOf(i)`, the colour of source pixel i.
  template <typename EntryOf>
  void fill(const EntryOf& entryOf, std::uint8_t* yPlane, std::ptrdiff_t yStride,
            std::uint8_t* cbPlane, std::ptrdiff_t cbStride, std::uint8_t* crPlane,
            std::ptrdiff_t crStride) const;

  int scale_;
  PictureSize size_;
  std::vector<int> sourceRow_;      // output row -> source row
  std::vector<int> chromaColumn0_;  // chroma column -> source column of its left output pixel
  std::vector<int> chromaColumn1_;  // ... and of its right output pixel
};

}  // namespace exporter
