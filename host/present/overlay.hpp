// The on-screen display: short messages and the key help, drawn by a host over the scaled
// picture in its own output pixels. It never reaches the show's memory, a capture, a screenshot
// or a video: those take the record, not the host's output.
//
// Text is the show's own 8x16 font (font.fnt) enlarged by a whole factor that follows the output
// height, so it stays crisp at any size, on a translucent dark box so that it reads on any
// scene. Every text fits the area whole, down to 320x240: the message and the statistics wrap at
// spaces to the columns the width has (layoutOverlay); the help takes the largest enlargement at
// which it fits, then its short form (one line a key), then glyphs of half height. When the font
// file is missing or has no glyphs for the text, the copy of the font built into the program is
// used.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/present/bar_drawing.hpp"
#include "host/present/scaler.hpp"

namespace present {

// `font` when it has a glyph for every printable ASCII letter and digit, else the built-in copy.
const FontBytes& overlayFont(const FontBytes& font);

// One entry of the key help: the keys, and what they do.
struct HelpRow {
  std::string keys;
  std::string what;
  std::string brief;  // what they do in a few words, for the short form; empty: `what`
};

struct Overlay {
  std::vector<std::string> message;  // paragraphs at the top left
  std::vector<std::string> stats;    // the statistics, under the message, always fully drawn
  std::string helpTitle;             // the key help in the middle, when `help` is not empty
  std::vector<HelpRow> help;
  int opacity256 = 0;  // the message's and help's; 0: they are not drawn, 256: fully drawn
  BarDrawing bar;      // the bar, drawn whole whatever the opacity; the message stands above it

  bool visible() const {
    return (opacity256 > 0 && (!message.empty() || !help.empty())) || !stats.empty() || bar.shown();
  }
};

// The layout rule of every text on screen, the same for the window's overlay and the page's
// elements: `text` wrapped at spaces into lines of at most `columns` characters (at least one); a
// word longer than that is broken over lines, never cut.
std::vector<std::string> wrapText(const std::string& text, int columns);

// One box of text as layoutOverlay places it, in output pixels.
struct TextBox {
  Rect box;
  std::vector<std::string> lines;
  int scale = 1;       // the glyphs' enlargement
  int glyphRows = 16;  // 16, or 8 for glyphs of half height
  int lineH = 18;      // pixels from one line to the next
};

struct OverlayLayout {
  TextBox message, stats, help;  // empty lines: not shown
  bool helpBrief = false;        // the help is in its short form
};

// Where each text goes in an area `w` x `h` pixels (relative to the area's corner): the message
// at the top left, the statistics under it, the help in the middle; where the help would overlap
// the message or the statistics, it is shown alone.
OverlayLayout layoutOverlay(const Overlay& overlay, int w, int h);

// The lines of the key help laid out in at most `columns` characters: the keys in a column and
// what they do beside them when both fit on one line; otherwise what they do wraps at spaces
// beside the keys, or, when the column left beside them is too narrow, on the lines under them.
std::vector<std::string> helpLines(const std::string& title, const std::vector<HelpRow>& rows,
                                   int columns);
// The short form: one line a row, the first key and the brief words, when they fit `columns`.
std::vector<std::string> briefHelpLines(const std::string& title, const std::vector<HelpRow>& rows,
                                        int columns);

// The enlargement of the 8x16 glyphs for an output `height` pixels high.
int glyphScale(int height);

// The overlay's means of drawing, for the bar: a box darkened by 3/4 of `opacity256`, a box of
// `colour` mixed in by `share256`, a line of text in the font's glyphs enlarged `scale` times,
// mixed towards white by `opacity256`; each within `area` of an output of 0xAARRGGBB pixels.
void shadeBox(std::uint32_t* out, int pitchPixels, Rect area, Rect box, int opacity256);
void fillBox(std::uint32_t* out, int pitchPixels, Rect area, Rect box, std::uint32_t colour,
             int share256);
void drawText(const FontBytes& font, const std::string& line, int x, int y, int scale,
              int opacity256, std::uint32_t* out, int pitchPixels, Rect area);

// Draws `overlay` over `area` of an output of 0xAARRGGBB pixels, rows `pitchPixels` apart.
// Returns the rows of the output it drew on.
Scaler::Rows drawOverlay(const Overlay& overlay, const FontBytes& font, std::uint32_t* out,
                         int pitchPixels, Rect area);

}  // namespace present
