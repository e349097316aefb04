/*
 * Plots into a 64 KiB area through 16-bit offsets: single pixels are clipped to the picture, lines
 * wrap instead. Vertical and horizontal lines are plain runs; the others step along their longer
 * axis with an integer error term.
 */
#include "display/pixels.hpp"

#include <utility>

namespace display {

void putPixel(Area64k& area, std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  if (x > 319 || y > 199) return;
  // The largest offset that passes the test is 199 * 320 + 319 = 63999, so the cast loses nothing.
  area[static_cast<std::uint16_t>(y * 320 + x)] = colour;
}

namespace {
std::int16_t i16(int v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}
std::uint16_t u16(int v) {
  return static_cast<std::uint16_t>(v);
}
}  // namespace

void drawLine(state::ShowState& s, Area64k& screen) {
  const std::uint8_t colour = s.lineColour;
  std::int16_t dx = i16(s.lineX2 - s.lineX1);
  if (dx == 0) {
    const std::int16_t top = s.lineY1 < s.lineY2 ? s.lineY1 : s.lineY2;
    const std::int16_t dy = i16(s.lineY2 - s.lineY1);
    const std::uint16_t count = u16((dy < 0 ? -dy : dy) + 1);
    std::uint16_t offset = u16(top * 320 + s.lineX1);
    for (std::uint16_t i = 0; i < count; ++i, offset = u16(offset + 320)) screen[offset] = colour;
    return;
  }
  // From here x only rises, so the row step alone carries a sign.
  if (dx < 0) {
    std::swap(s.lineX1, s.lineX2);
    std::swap(s.lineY1, s.lineY2);
    dx = i16(-dx);
  }
  std::int16_t dy = i16(s.lineY2 - s.lineY1);
  std::uint16_t offset = u16(s.lineY1 * 320 + s.lineX1);
  if (dy == 0) {
    for (int i = 0; i <= dx; ++i, offset = u16(offset + 1)) screen[offset] = colour;
    return;
  }
  int rowStep = 320;
  if (dy < 0) {
    dy = i16(-dy);
    rowStep = -320;
  }
  const bool xMajor = dy <= dx;
  const std::int16_t major = xMajor ? dx : dy;
  const std::int16_t minor = xMajor ? dy : dx;
  const std::int16_t inc1 = i16(2 * minor);
  const std::int16_t inc2 = i16(2 * minor - 2 * major);
  // An error of zero or more also takes the minor step. From (0, 0) to (4, 2) the error starts at
  // 0 and alternates with -4, so columns 0 to 4 land on rows 0, 1, 1, 2, 2.
  std::int16_t error = i16(2 * minor - major);
  const int majorStep = xMajor ? 1 : rowStep;
  const int minorStep = xMajor ? rowStep : 1;
  for (int i = 0; i <= major; ++i) {
    screen[offset] = colour;
    offset = u16(offset + majorStep);
    if (error >= 0) {
      offset = u16(offset + minorStep);
      error = i16(error + inc2);
    } else {
      error = i16(error + inc1);
    }
  }
}

}  // namespace display
