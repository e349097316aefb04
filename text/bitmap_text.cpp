/*
 * Expands one-bit glyph rows into pixel writes, with strings drawn as a run of glyphs on a
 * 10-pixel pitch. Clear bits write nothing.
 */
#include "text/bitmap_text.hpp"

#include "display/pixels.hpp"

namespace text {

void drawGlyph(display::Vga& vga, const assets::FontTable& font, std::uint16_t x, std::uint16_t y,
               std::uint8_t code, std::uint8_t colour, std::uint8_t rowStep) {
  for (int r = 0; r < 16; ++r) {
    const std::uint8_t bits = font.row(code, r);
    const auto rowY = static_cast<std::uint16_t>(y + r * rowStep);
    for (int k = 0; k < 8; ++k) {
      // Bit 7 is the leftmost pixel, so a row of 0x81 inks x and x + 7.
      if ((bits >> (7 - k)) & 1) {
        display::putPixelScreen(vga, static_cast<std::uint16_t>(x + k), rowY, colour);
      }
    }
  }
}

void drawString(display::Vga& vga, const assets::FontTable& font,
                std::span<const std::uint8_t> text, std::uint16_t x, std::uint16_t y,
                std::uint8_t colour, std::uint8_t rowStep) {
  // Bytes past the end of the span count as zero, so a string without its terminator stops.
  auto at = [&](std::size_t i) -> std::uint8_t { return i < text.size() ? text[i] : 0; };
  std::size_t i = 0;
  for (;;) {
    drawGlyph(vga, font, x, y, at(i), colour, rowStep);
    ++i;
    x = static_cast<std::uint16_t>(x + 10);
    // A lone zero is drawn as glyph 0: 'A', 0, 'B', 0, 0 gives three cells.
    if ((at(i) == 0 && at(i + 1) == 0)) return;
  }
}

}  // namespace text
