// Scaling, the last stage of the presentation pipeline: turning the 320x200 picture into the RGB
// picture a host shows at its own size: where the picture lies in the output (letterboxed at
// 4:3, with square pixels, or stretched) and how it is scaled (sharp, nearest or linear).
//
// Every filter is one table per axis: each destination column (and row) takes two source columns
// (rows) and the share of the second one, in 256ths. Nearest takes one source pixel. Linear
// blends the two source pixels nearest to the destination pixel's centre. Sharp is the linear
// scaling of the picture first enlarged with nearest by the smallest whole factor that reaches
// the destination size: a destination pixel inside one enlarged source pixel is that pixel's
// colour, and only one pixel on each seam between source pixels is blended, so the picture stays
// crisp at any size without the uneven pixel widths of plain nearest.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "display/vga.hpp"
#include "host/present/picture.hpp"
#include "host/present/scaling.hpp"

namespace present {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest rectangle of the picture's shape that fits in an output of outW x outH pixels,
// centred. 4:3 shows the 320x200 picture 4 wide to 3 high (each pixel 5 wide to 6 high); square
// keeps 320:200; stretch fills the output.
Rect pictureRect(int outW, int outH, Aspect aspect);

// One destination pixel along an axis: (1 - share/256) of source pixel `first` plus share/256 of
// source pixel `second`.
struct Tap {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  std::uint16_t share = 0;  // 0..255
  friend bool operator==(const Tap&, const Tap&) = default;
};

// The taps of `destination` pixels taken from `source` pixels with the given filter.
std::vector<Tap> axisTaps(int source, int destination, Filter filter);

// Scales pictures to one destination size with one filter; the tables are made once.
class Scaler {
 public:
  Scaler(int width, int height, Filter filter);
  int width() const { return width_; }
  int height() const { return height_; }

  // Destination rows [first, last) that a call wrote.
  struct Rows {
    int first = 0, last = 0;
    bool empty() const { return first >= last; }
  };

  // Writes width x height pixels as 0xAARRGGBB (alpha 255) to `out`, rows `pitchBytes` apart.
  // When `out` still holds what the previous call wrote there (`keep`), only the pixels whose
  // source pixels changed are written again, and the rows `redraw` (which may hold anything, as
  // rows something else drew over) in full; returns the rows written.
  Rows scale(const Picture& picture, void* out, int pitchBytes, bool keep, Rows redraw);
  Rows scale(const Picture& picture, void* out, int pitchBytes, bool keep = false) {
    return scale(picture, out, pitchBytes, keep, Rows{});
  }
  // The same for the show's indexed picture seen through its 6-bit colour table.
  Rows scale(std::span<const std::uint8_t, display::kPictureBytes> picture,
             std::span<const std::uint8_t, display::kDacBytes> dac, void* out, int pitchBytes,
             bool keep, Rows redraw);
  Rows scale(std::span<const std::uint8_t, display::kPictureBytes> picture,
             std::span<const std::uint8_t, display::kDacBytes> dac, void* out, int pitchBytes,
             bool keep = false) {
    return scale(picture, dac, out, pitchBytes, keep, Rows{});
  }

  // Columns [first, last) of a row, of the source or of the destination; empty when first >= last.
  struct Span {
    int first = 0, last = 0;
    bool empty() const { return first >= last; }
  };

 private:
  template <typename Pixel>
  void scaleRow(Pixel pixel, Span columns, std::uint32_t* row);
  // The destination columns that take any of the source columns of `span`.
  Span reach(Span span) const {
    if (span.empty()) return {};
    return {reachFrom_[static_cast<std::size_t>(span.first)],
            reachTo_[static_cast<std::size_t>(span.last)]};
  }
  void spreadColumns(const std::uint32_t* colours, const std::uint32_t* second, std::uint32_t share,
                     Span span, std::uint32_t* row);

  int width_;
  int height_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  struct Run {
    std::uint16_t source = 0;
    std::uint16_t count = 0;
  };
  bool columnsPlain_;  // every column takes one source pixel
  std::vector<Run> runs_;
  int wholeFactor_ = 0;  // each source column repeated this many times, or 0
  std::vector<int> reachFrom_, reachTo_;
  // The colours of two source rows: at the source width when the columns are plain, else scaled
  // across.
  std::vector<std::uint32_t> rowCache_[2];
  std::array<std::uint32_t, display::kWidth> blended_{};  // two of them blended, plain columns
  // What the previous call scaled: indices and palette, or colours.
  bool havePrevious_ = false;
  bool previousIndexed_ = false;
  std::vector<std::uint8_t> previousIndices_;
  Palette previousPalette_{};
  std::vector<std::uint32_t> previousRgb_;
  int cachedRow_[2] = {-1, -1};
  Span cachedSpan_[2];
};

}  // namespace present
