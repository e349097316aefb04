// Text drawn straight into video memory with the 8x16 glyphs of the font table: only ink pixels
// are written, each through the clipped pixel write, so text is transparent and clipped pixel by
// pixel at the picture's edges.
#pragma once

#include <cstdint>
#include <span>

#include "assets/data_files.hpp"
#include "display/vga.hpp"

namespace text {

// Ink of glyph `code` with its top-left corner at (x, y); glyph row r lands on y + r * rowStep.
// Coordinates wrap modulo 65536.
void drawGlyph(display::Vga& vga, const assets::FontTable& font, std::uint16_t x, std::uint16_t y,
               std::uint8_t code, std::uint8_t colour, std::uint8_t rowStep);

// Draws the characters of `text` 10 pixels apart. The first character is always drawn; after
// each one the string ends where the next two bytes are both zero (or the bytes run out).
void drawString(display::Vga& vga, const assets::FontTable& font,
                std::span<const std::uint8_t> text, std::uint16_t x, std::uint16_t y,
                std::uint8_t colour, std::uint8_t rowStep);

}  // namespace text
