// Clipped single-pixel writes and the integer line.
#pragma once

#include <cstdint>

#include "display/vga.hpp"
#include "state/show_state.hpp"

namespace display {

// Writes colour at (x, y) when x <= 319 and y <= 199, both taken as unsigned 16-bit values (a
// negative coordinate is 32768 or more and is dropped); otherwise writes nothing.
void putPixel(Area64k& area, std::uint16_t x, std::uint16_t y, std::uint8_t colour);
inline void putPixelScreen(Vga& vga, std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  putPixel(vga.ScreenMemory, x, y, colour);
}
inline void putPixelWork(Area64k& work, std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  putPixel(work, x, y, colour);
}

// Draws the line from (lineX1, lineY1) to (lineX2, lineY2), both ends included, in lineColour,
// with integer error stepping; when lineX2 < lineX1 it first exchanges the endpoints in the state.
// The walk is a single 16-bit offset, so a line with an endpoint off the picture wraps inside the
// 64 KiB area and never writes outside it.
void drawLine(state::ShowState& state, Area64k& screen);

}  // namespace display
