// The 8x16 bitmap font: read from its text drawing and packed into font.fnt, 256 glyphs of 16
// row bytes in code order, bit 7 of a row byte being the glyph's leftmost pixel.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tools/image_io.hpp"

namespace tools {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kGlyphCount = 256;
inline constexpr int kFontBytes = kGlyphCount * kGlyphHeight;

// Packs the text drawing (see tools/font/font8x16.txt for its form). Codes the text does not
// list stay blank. Throws std::runtime_error naming the line of any malformed input: a row of
// the wrong length or with other cells than '#' and '.', a glyph with other than 16 rows, a code
// outside 0..255 or one listed twice.
Bytes packFont(std::string_view text);

// A sheet of the printable characters 32..127, sixteen to a row, followed by the given sample
// lines drawn as the show draws text (10 pixels per character), ink white on black.
RgbImage fontSheet(std::span<const std::uint8_t> font, std::span<const std::string> samples);

}  // namespace tools
