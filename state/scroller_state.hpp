// The wave scroller's data areas: the 320x16 off-screen strip through which the text travels,
// and the scroller's variables (the text, the steps left, the position in the text, the colour
// and the base row of the wave).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace state {

inline constexpr int kStripWidth = 320;
inline constexpr int kStripRows = 16;
using ScrollStrip = std::array<std::uint8_t, kStripWidth * kStripRows>;
static_assert(sizeof(ScrollStrip) == 5120);

struct ScrollerState {
  std::span<const std::uint8_t> scrollText{};  // ends at its first zero byte
  std::uint16_t scrollFramesLeft = 600;
  std::uint16_t scrollCharIndex = 0;
  std::uint8_t scrollPhase = 0;
  std::uint8_t scrollColour = 14;
  std::uint16_t scrollBaseRow = 50;
};

}  // namespace state
