// The on-screen display: short messages and the key help, drawn by a host over the scaled
// picture in its own output pixels. It never reaches the show's memory, a capture, a screenshot
// or a video: those take the record, not the host's output.
//
// Text is the show's own 8x16 font (font.fnt) enlarged by a whole factor that follows the output
// height, so it stays crisp at any size, on a translucent dark box so that it reads on any
// scene. When the font file is missing or has no glyphs for the text, the copy of the font built
// into the program is used.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/present/scaler.hpp"

namespace present {

// 256 glyphs of 16 rows each, one byte a row, bit 7 the leftmost pixel.
using FontBytes = std::array<std::uint8_t, 4096>;

// `font` when it has a glyph for every printable ASCII letter and digit, else the built-in copy.
const FontBytes& overlayFont(const FontBytes& font);

// One entry of the key help: the keys, and what they do.
struct HelpRow {
  std::string keys;
  std::string what;
};

struct Overlay {
  std::vector<std::string> message;  // lines at the bottom left
  std::string helpTitle;             // the key help in the middle, when `help` is not empty
  std::vector<HelpRow> help;
  int opacity256 = 0;  // 0: nothing is drawn; 256: fully drawn

  bool visible() const { return opacity256 > 0 && (!message.empty() || !help.empty()); }
};

// The lines of the key help laid out in at most `columns` characters: the keys in a column and
// what they do beside them when both fit on one line; otherwise what they do wraps at spaces
// beside the keys, or, when the column left beside them is too narrow, on the lines under them.
std::vector<std::string> helpLines(const std::string& title, const std::vector<HelpRow>& rows,
                                   int columns);

// The enlargement of the 8x16 glyphs for an output `height` pixels high.
int glyphScale(int height);

// Draws `overlay` over `area` of an output of 0xAARRGGBB pixels, rows `pitchPixels` apart.
// Returns the rows of the output it drew on.
Scaler::Rows drawOverlay(const Overlay& overlay, const FontBytes& font, std::uint32_t* out,
                         int pitchPixels, Rect area);

}  // namespace present
