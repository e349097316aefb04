/*
 * Expands a record's colour indices through its colour table and runs the filters in turn over one
 * shared buffer, each working on what the one before left. The two writers turn either form of
 * picture into one colour per pixel.
 */
#include "host/present/pipeline.hpp"

#include <algorithm>

namespace present {

void writeRgba(const Picture& picture, std::span<std::uint8_t, display::kPictureBytes * 4> out) {
  auto put = [&](std::size_t p, std::uint32_t c) {
    // Shifts fix the byte order on any machine: 0xFF204060 becomes 0x20, 0x40, 0x60, 255.
    out[4 * p + 0] = static_cast<std::uint8_t>(c >> 16);
    out[4 * p + 1] = static_cast<std::uint8_t>(c >> 8);
    out[4 * p + 2] = static_cast<std::uint8_t>(c);
    out[4 * p + 3] = 255;
  };
  if (picture.indexed()) {
    for (std::size_t p = 0; p < display::kPictureBytes; ++p)
      put(p, (*picture.palette)[picture.indices[p]]);
  } else {
    for (std::size_t p = 0; p < display::kPictureBytes; ++p) put(p, (*picture.rgb)[p]);
  }
}

void writeRgb(const Picture& picture, RgbPicture& out) {
  if (!picture.indexed()) {
    // A picture that already views `out` needs no copy.
    if (picture.rgb != &out) out = *picture.rgb;
    return;
  }
  for (std::size_t p = 0; p < display::kPictureBytes; ++p)
    out[p] = (*picture.palette)[picture.indices[p]];
}

void Pipeline::addFilter(PictureFilter& filter) {
  filters_.push_back(&filter);
}

void Pipeline::removeFilter(PictureFilter& filter) {
  // Removes the filter from every place it holds; the others keep their order.
  filters_.erase(std::remove(filters_.begin(), filters_.end(), &filter), filters_.end());
}

const Picture& Pipeline::prepare(const display::RetraceView& view, std::uint32_t record) {
  palette_ = paletteOf(view.dac);
  // The indices are not copied, so the view's picture must stay in place while the result is used.
  picture_ = Picture{view.picture.data(), &palette_, nullptr};
  if (filters_.empty()) return picture_;
  writeRgb(picture_, rgb_);
  for (PictureFilter* f : filters_) f->apply(record, rgb_);
  // A picture the filters left as it was goes on in its indexed form.
  for (std::size_t p = 0; p < display::kPictureBytes; ++p) {
    // One differing pixel is enough to hand on the whole filtered buffer.
    if (rgb_[p] != palette_[view.picture[p]]) {
      picture_ = Picture{nullptr, nullptr, &rgb_};
      break;
    }
  }
  return picture_;
}

}  // namespace present
