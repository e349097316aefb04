#include "display/blit.hpp"

#include <array>
#include <cstdint>

#include "numbers/ext.hpp"

namespace display {

void scaledBlit(state::ShowState& s, const Area64k& work, Area64k& screen) {
  // The column accumulator runs the same course on every row, so its 320 positions (and the one
  // after the last column) are computed once per call.
  std::array<std::uint16_t, kWidth> column{};
  const numbers::Ext stepX = numbers::Ext::fromFloat(s.stepX);
  numbers::Ext fx = numbers::Ext::fromInt(s.blitStartX);
  std::int16_t destX = 0;
  for (int k = 0; k < kWidth; ++k) {
    column[k] = static_cast<std::uint16_t>(destX);
    fx += stepX;
    destX = numbers::nearest(fx);
  }

  const numbers::Ext stepY = numbers::Ext::fromFloat(s.stepY);
  numbers::Ext fy = numbers::Ext::fromInt(s.blitStartY);
  std::int16_t destY = 0;
  const std::uint8_t* src = work.data();
  for (int r = 0; r < kHeight; ++r, src += kWidth) {
    const auto rowBase = static_cast<std::uint16_t>(destY * 320);
    for (int k = 0; k < kWidth; ++k) {
      screen[static_cast<std::uint16_t>(rowBase + column[k])] = src[k];
    }
    fy += stepY;
    destY = numbers::nearest(fy);
  }
  s.blitDestX = destX;
  s.blitDestY = destY;
}

}  // namespace display
