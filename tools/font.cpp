/*
 * Turns a text drawing of glyphs into packed row bytes, and draws such bytes back as a picture to
 * judge by eye. packFont cuts the text into lines and walks them with one index, which a glyph's
 * header and its sixteen rows move forward together; a line it rejects ends the run with an
 * exception, so no partly filled font is returned. fontSheet reads the packed bytes through
 * drawText, so both directions must agree on the offset code * 16 + row and on bit 7 being the
 * left pixel.
 */
#include "tools/font.hpp"

#include <charconv>
#include <stdexcept>
#include <vector>

namespace tools {
namespace {

[[noreturn]] void fail(int lineNumber, const std::string& what) {
  throw std::runtime_error("font text line " + std::to_string(lineNumber) + ": " + what);
}

// The views point into text, so its characters must outlive them. A final newline adds no empty
// line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

constexpr std::string_view kGlyphKeyword = "glyph ";

}  // namespace

Bytes packFont(std::string_view text) {
  Bytes font(kFontBytes, 0);
  std::vector<bool> seen(kGlyphCount, false);
  const std::vector<std::string_view> lines = splitLines(text);
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string_view line = lines[i];
    const int lineNumber = static_cast<int>(i) + 1;
    ++i;
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (!line.starts_with(kGlyphKeyword)) {
      fail(lineNumber, "expected \"glyph CODE CHAR\"");
    }
    const std::string_view rest = line.substr(kGlyphKeyword.size());
    int code = -1;
    // from_chars skips no leading blanks and reports overflow as an error, so a doubled blank and
    // a huge number both fail below. The range check must come before code is used as an index
    // into seen.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
    if (error != std::errc() || code < 0 || code >= kGlyphCount) {
      fail(lineNumber, "glyph code must be a number 0..255");
    }
    if (end != rest.data() + rest.size() && *end != ' ') {
      fail(lineNumber, "glyph code must be followed by a blank");
    }
    if (seen[code]) {
      fail(lineNumber, "glyph " + std::to_string(code) + " is drawn twice");
    }
    seen[code] = true;
    // i moves along with row, so after the loop it stands at the first line behind the glyph.
    // Within the rows a leading '#' is a filled cell, not a comment.
    for (int row = 0; row < kGlyphHeight; ++row, ++i) {
      if (i >= lines.size() || lines[i].empty() || lines[i].starts_with(kGlyphKeyword)) {
        fail(static_cast<int>(i) + 1, "glyph " + std::to_string(code) + " has fewer than 16 rows");
      }
      const std::string_view cells = lines[i];
      if (cells.size() != kGlyphWidth) {
        fail(static_cast<int>(i) + 1, "a glyph row has 8 cells");
      }
      std::uint8_t bits = 0;
      for (int k = 0; k < kGlyphWidth; ++k) {
        if (cells[k] == '#') {
          // Cell 0 goes to bit 7: the row ".##....." gives 0x40 | 0x20 = 0x60.
          bits = static_cast<std::uint8_t>(bits | (0x80 >> k));
        } else if (cells[k] != '.') {
          fail(static_cast<int>(i) + 1, "glyph cells are '#' or '.'");
        }
      }
      font[static_cast<std::size_t>(code) * kGlyphHeight + row] = bits;
    }
    if (i < lines.size() && !lines[i].empty() && !lines[i].starts_with(kGlyphKeyword) &&
        lines[i].front() != '#') {
      fail(static_cast<int>(i) + 1, "glyph " + std::to_string(code) + " has more than 16 rows");
    }
  }
  return font;
}

namespace {

constexpr int kCharAdvance = 10;
constexpr int kSheetColumns = 16;
constexpr int kSheetMargin = 8;
constexpr int kSheetLineHeight = 20;

// The font must hold all 256 glyphs, as any character value may index it. Only the right and
// bottom edges are clipped, so x and y must not be negative.
void drawText(RgbImage& image, std::span<const std::uint8_t> font, std::string_view text, int x,
              int y, Rgb ink) {
  for (const char ch : text) {
    const auto code = static_cast<std::uint8_t>(ch);
    for (int row = 0; row < kGlyphHeight; ++row) {
      const std::uint8_t bits = font[static_cast<std::size_t>(code) * kGlyphHeight + row];
      for (int k = 0; k < kGlyphWidth; ++k) {
        if ((bits & (0x80 >> k)) && x + k < image.width() && y + row < image.height()) {
          image.set(x + k, y + row, ink);
        }
      }
    }
    x += kCharAdvance;
  }
}

}  // namespace

RgbImage fontSheet(std::span<const std::uint8_t> font, std::span<const std::string> samples) {
  constexpr int kFirst = 32;
  constexpr int kRows = (128 - kFirst) / kSheetColumns;
  int width = 2 * kSheetMargin + kSheetColumns * kCharAdvance;
  for (const std::string& s : samples) {
    // A sample of 20 characters needs 16 + 200 = 216 pixels, more than the 176 of the glyph grid.
    width = std::max(width, 2 * kSheetMargin + static_cast<int>(s.size()) * kCharAdvance);
  }
  // The last 8 is the gap between the grid and the samples, which the starting y of the samples
  // below repeats.
  const int height =
      2 * kSheetMargin + (kRows + static_cast<int>(samples.size())) * kSheetLineHeight + 8;
  RgbImage image(width, height, Rgb{0, 0, 0});
  const Rgb white{255, 255, 255};
  // The glyph cells are outlined faintly so that the metrics can be judged.
  const Rgb cell{40, 40, 64};
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kSheetColumns; ++column) {
      const int x = kSheetMargin + column * kCharAdvance;
      const int y = kSheetMargin + row * kSheetLineHeight;
      for (int dy = 0; dy < kGlyphHeight; ++dy) {
        for (int dx = 0; dx < kGlyphWidth; ++dx) {
          image.set(x + dx, y + dy, cell);
        }
      }
      const char ch = static_cast<char>(kFirst + row * kSheetColumns + column);
      drawText(image, font, std::string_view(&ch, 1), x, y, white);
    }
  }
  int y = kSheetMargin + kRows * kSheetLineHeight + 8;
  for (const std::string& s : samples) {
    drawText(image, font, s, kSheetMargin, y, white);
    y += kSheetLineHeight;
  }
  return image;
}

}  // namespace tools
