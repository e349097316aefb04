// The colour table to RGB: the one way every host turns the show's 6-bit DAC entries into 8-bit
// colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "display/vga.hpp"

namespace present {

// v in 0..63 becomes (v << 2) | (v >> 4): 0 -> 0, 63 -> 255, evenly spread.
constexpr std::uint8_t expand6(std::uint8_t v) {
  return static_cast<std::uint8_t>(((v & 0x3F) << 2) | ((v & 0x3F) >> 4));
}

inline constexpr std::array<std::uint8_t, 64> kExpand6 = [] {
  std::array<std::uint8_t, 64> t{};
  for (int v = 0; v < 64; ++v)
    t[static_cast<std::size_t>(v)] = expand6(static_cast<std::uint8_t>(v));
  return t;
}();

// The 256 colours of a colour table, each 0xAARRGGBB with alpha 255.
using Palette = std::array<std::uint32_t, 256>;

inline Palette paletteOf(std::span<const std::uint8_t, display::kDacBytes> dac) {
  Palette out{};
  for (std::size_t i = 0; i < 256; ++i) {
    out[i] = 0xFF000000U | (std::uint32_t{kExpand6[dac[3 * i] & 0x3F]} << 16) |
             (std::uint32_t{kExpand6[dac[3 * i + 1] & 0x3F]} << 8) |
             kExpand6[dac[3 * i + 2] & 0x3F];
  }
  return out;
}

}  // namespace present
