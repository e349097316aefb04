// One record as the presentation pipeline hands it on: the 320x200 picture in 8-bit RGB, either
// as the show made it (colour indices and the palette they index) or as a picture filter left it
// (a colour per pixel).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "display/vga.hpp"
#include "host/present/colours.hpp"

namespace present {

inline constexpr int kWidth = display::kWidth;
inline constexpr int kHeight = display::kHeight;

// A 320x200 picture with one colour a pixel, 0xAARRGGBB (alpha 255), row by row.
using RgbPicture = std::array<std::uint32_t, display::kPictureBytes>;

// A read-only view of one picture. Exactly one form is set: `indices` with `palette`, or `rgb`.
struct Picture {
  const std::uint8_t* indices = nullptr;  // 64000 colour indices
  const Palette* palette = nullptr;
  const RgbPicture* rgb = nullptr;
  // Optional, for an indexed picture of a sequence read from the record store: its indices and
  // its 6-bit colour table (768 bytes) XORed with those of the picture before it. A pixel whose
  // index and whose index's colour are both unchanged (zero here) looks as it did, so a reader
  // that follows the sequence in order may skip it.
  const std::uint8_t* indicesXorBefore = nullptr;
  const std::uint8_t* dacXorBefore = nullptr;

  bool indexed() const { return rgb == nullptr; }
  std::uint32_t at(int x, int y) const {
    const auto i = static_cast<std::size_t>(y * kWidth + x);
    return rgb != nullptr ? (*rgb)[i] : (*palette)[indices[i]];
  }
};

// Writes the picture as RGBA bytes (R, G, B, 255 per pixel), as a canvas takes them.
void writeRgba(const Picture& picture, std::span<std::uint8_t, display::kPictureBytes * 4> out);

// The picture as an RgbPicture.
void writeRgb(const Picture& picture, RgbPicture& out);

}  // namespace present
