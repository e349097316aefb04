/*
 * Wraps text into boxes of 8-pixel-wide glyph cells, places them over a picture and draws them
 * straight into its 32-bit pixels. layoutOverlay works from an origin of 0, 0; drawOverlay adds
 * the area's corner and draws through a Canvas, which clips to the area. A box is darkened first
 * and its letters are mixed in after, since the other order would darken the letters too. The
 * Canvas gathers the rows its boxes touch, and drawOverlay returns them joined with those of the
 * bar.
 */
#include "host/present/overlay.hpp"

#include <algorithm>

namespace present {

extern const std::array<std::uint8_t, 4096> kBuiltInFontBytes;

namespace {

// A glyph is 16 bytes, one a row, from c * 16: 'A' (65) has bytes 1040 to 1055. One with no bit
// set counts as missing, so a space would too.
bool hasGlyph(const FontBytes& font, unsigned char c) {
  for (int row = 0; row < 16; ++row)
    if (font[c * 16u + static_cast<unsigned>(row)] != 0) return true;
  return false;
}

// Darkens a pixel towards black by share/256 of the box's opacity.
std::uint32_t darken(std::uint32_t c, int keep256) {
  const auto k = static_cast<std::uint32_t>(keep256);
  // Red and blue share one multiplication: 8 free bits lie above each, so with a factor of at most
  // 256 neither product runs into the other, and the mask drops the fractions.
  const std::uint32_t rb = (((c & 0xFF00FFU) * k) >> 8) & 0xFF00FFU;
  const std::uint32_t g = (((c & 0x00FF00U) * k) >> 8) & 0x00FF00U;
  return 0xFF000000U | rb | g;
}

// The weights add up to 256, so share256 must lie in 0..256: 0 gives the colour of a, 256 that of
// b, and 128 between 0 and 255 gives 127. The result is opaque whatever the alphas were.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int share256) {
  const auto s = static_cast<std::uint32_t>(share256);
  const std::uint32_t keep = 256 - s;
  const std::uint32_t rb = (((a & 0xFF00FFU) * keep + (b & 0xFF00FFU) * s) >> 8) & 0xFF00FFU;
  const std::uint32_t g = (((a & 0x00FF00U) * keep + (b & 0x00FF00U) * s) >> 8) & 0x00FF00U;
  return 0xFF000000U | rb | g;
}

struct Canvas {
  std::uint32_t* out;
  int pitch;
  Rect area;
  // The rows touched, last excluded, in the buffer's coordinates. They start as an empty range
  // that the first box's min and max replace. Only box() widens it, so text drawn outside a box
  // goes unreported.
  int first = 1 << 30, last = 0;

  void box(int x, int y, int w, int h, int opacity256) {
    const int x0 = std::max(x, area.x), y0 = std::max(y, area.y);
    const int x1 = std::min(x + w, area.x + area.w), y1 = std::min(y + h, area.y + area.h);
    for (int yy = y0; yy < y1; ++yy) {
      std::uint32_t* row = out + static_cast<std::ptrdiff_t>(yy) * pitch;
      // Full opacity still keeps a quarter of the light (256 - 192 = 64); an opacity of 128 keeps
      // 160/256.
      for (int xx = x0; xx < x1; ++xx) row[xx] = darken(row[xx], 256 - opacity256 * 3 / 4);
    }
    if (y0 < y1) {
      first = std::min(first, y0);
      last = std::max(last, y1);
    }
  }

  // Glyphs of half height (glyphRows 8) take each pair of the font's rows as one.
  void text(const FontBytes& font, const std::string& line, int x, int y, int scale, int glyphRows,
            int opacity256) {
    const int step = glyphRows == 8 ? 2 : 1;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      for (int gy = 0; gy < glyphRows; ++gy) {
        std::uint8_t bits = 0;
        // Joining the rows with OR keeps a stroke that is in only one of the pair.
        for (int k = 0; k < step; ++k) bits |= font[c * 16u + static_cast<unsigned>(gy * step + k)];
        if (bits == 0) continue;
        for (int gx = 0; gx < 8; ++gx) {
          // The highest bit is the leftmost pixel.
          if (((bits >> (7 - gx)) & 1) == 0) continue;
          const int px = x + (static_cast<int>(i) * 8 + gx) * scale;
          const int py = y + gy * scale;
          for (int sy = 0; sy < scale; ++sy) {
            const int yy = py + sy;
            if (yy < area.y || yy >= area.y + area.h) continue;
            std::uint32_t* row = out + static_cast<std::ptrdiff_t>(yy) * pitch;
            for (int sx = 0; sx < scale; ++sx) {
              const int xx = px + sx;
              if (xx < area.x || xx >= area.x + area.w) continue;
              row[xx] = mix(row[xx], 0xFFFFFFFFU, opacity256);
            }
          }
        }
      }
    }
  }
};

// Greedy wrapping at spaces into lines of at most `width` characters; a word longer than that is
// broken over lines.
std::vector<std::string> wrapWords(const std::string& text, std::size_t width) {
  // With width 5, "ab cdefghi j" gives "ab", "cdefg" and "hi j": the rest of a broken word starts
  // a line that later words may join.
  std::vector<std::string> out;
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    i = end;
    // The width must be at least 1, as at 0 nothing would be erased and the loop would not end.
    while (word.size() > width) {
      if (!line.empty()) out.push_back(std::move(line));
      line.clear();
      out.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (line.empty())
      line = std::move(word);
    else if (line.size() + 1 + word.size() <= width)
      line += ' ' + word;
    else {
      out.push_back(std::move(line));
      line = std::move(word);
    }
  }
  // An empty text gives one empty line, so a blank paragraph keeps its height and a help row
  // without a description still shows its keys.
  if (!line.empty() || out.empty()) out.push_back(std::move(line));
  return out;
}

}  // namespace

std::vector<std::string> helpLines(const std::string& title, const std::vector<HelpRow>& rows,
                                   int columns) {
  constexpr std::size_t kIndent = 2, kGap = 2, kNarrowest = 16;
  // The floor also catches negative columns, which a very narrow window gives and which would turn
  // into a huge unsigned width.
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 8));
  std::size_t keysW = 0, whatW = 0;
  for (const HelpRow& r : rows) {
    keysW = std::max(keysW, r.keys.size());
    whatW = std::max(whatW, r.what.size());
  }
  std::vector<std::string> out;
  if (!title.empty()) out.push_back(title.substr(0, width));
  const std::size_t besideAt = kIndent + keysW + kGap;
  // Keys and descriptions stand side by side only if 16 characters are left for the latter: with
  // keys of up to 5 characters the descriptions start at column 9, so this takes a width of 25.
  // Otherwise they are stacked, the description indented further.
  const bool beside = besideAt + kNarrowest <= width;
  for (const HelpRow& r : rows) {
    if (beside) {
      const std::vector<std::string> what = wrapWords(r.what, width - besideAt);
      for (std::size_t i = 0; i < what.size(); ++i) {
        std::string line(kIndent, ' ');
        line += i == 0 ? r.keys : std::string();
        // This only ever pads, since besideAt allows for the longest keys.
        line.resize(besideAt, ' ');
        out.push_back(line + what[i]);
      }
    } else {
      for (const std::string& k : wrapWords(r.keys, width > kIndent ? width - kIndent : width))
        out.push_back(std::string(kIndent, ' ') + k);
      for (const std::string& w :
           wrapWords(r.what, width > 2 * kIndent ? width - 2 * kIndent : width))
        out.push_back(std::string(2 * kIndent, ' ') + w);
    }
  }
  return out;
}

// One missing letter or digit replaces the whole font, so the two are not mixed within a text. The
// result may be the argument itself, which must then outlive its use.
const FontBytes& overlayFont(const FontBytes& font) {
  for (unsigned char c = '0'; c <= 'z'; ++c) {
    const bool wanted = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (wanted && !hasGlyph(font, c)) return kBuiltInFontBytes;
  }
  return font;
}

// Heights below 720 give 1, 720 gives 2 and 1080 gives 3.
int glyphScale(int height) {
  return std::max(1, height / 360);
}

std::vector<std::string> wrapText(const std::string& text, int columns) {
  return wrapWords(text, static_cast<std::size_t>(std::max(columns, 1)));
}

std::vector<std::string> briefHelpLines(const std::string& title, const std::vector<HelpRow>& rows,
                                        int columns) {
  // Each key's first name only, and a row that does what an earlier one does (the wheel's, beside
  // the arrows') left to that one: the short form is for the smallest windows.
  std::vector<HelpRow> brief;
  for (const HelpRow& r : rows) {
    const std::size_t comma = r.keys.find(", ");
    const std::string what = r.brief.empty() ? r.what : r.brief;
    // Compared after the short wording is chosen, so rows whose long descriptions differ can still
    // merge.
    if (std::any_of(brief.begin(), brief.end(), [&](const HelpRow& b) { return b.what == what; }))
      continue;
    // Without a ", " the position is npos and substr keeps the keys whole.
    brief.push_back({r.keys.substr(0, comma), what, {}});
  }
  return helpLines(title, brief, columns);
}

namespace {

int longest(const std::vector<std::string>& lines) {
  std::size_t n = 1;
  for (const std::string& l : lines) n = std::max(n, l.size());
  return static_cast<int>(n);
}

// The box around `lines` at `x`, `y`.
TextBox boxed(std::vector<std::string> lines, int x, int y, int scale, int glyphRows, int lineH) {
  const int pad = 6 * scale;
  TextBox t;
  // Measured before the lines are moved out below. Two lines of at most 10 characters at scale 2
  // with lineH 36 make a box of 184 x 96.
  t.box = {x, y, longest(lines) * 8 * scale + 2 * pad,
           static_cast<int>(lines.size()) * lineH + 2 * pad};
  t.lines = std::move(lines);
  t.scale = scale;
  t.glyphRows = glyphRows;
  t.lineH = lineH;
  return t;
}

// Paragraphs wrapped to the columns left in a width `w` at `scale`, margins and padding taken off.
std::vector<std::string> wrapped(const std::vector<std::string>& paragraphs, int w, int scale) {
  // A margin and a padding of 6 * scale on either side: a width of 640 at scale 1 leaves 77
  // columns, whose box of 628 plus two margins fills it exactly. wrapText raises a result below 1.
  const int columns = (w - 4 * 6 * scale) / (8 * scale);
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs)
    for (std::string& l : wrapText(p, columns)) lines.push_back(std::move(l));
  return lines;
}

}  // namespace

OverlayLayout layoutOverlay(const Overlay& overlay, int w, int h) {
  OverlayLayout out;
  if (w <= 0 || h <= 0) return out;
  int y = 0;
  if (overlay.opacity256 > 0 && !overlay.message.empty()) {
    const int scale = glyphScale(h), pad = 6 * scale;
    out.message = boxed(wrapped(overlay.message, w, scale), pad, pad, scale, 16, 18 * scale);
    y = out.message.box.y + out.message.box.h;
  }
  // Laid out even at opacity 0, and drawn at full opacity; y puts them below the message, or at
  // the top without one.
  if (!overlay.stats.empty()) {
    const int scale = glyphScale(h), pad = 6 * scale;
    out.stats = boxed(wrapped(overlay.stats, w, scale), pad, y + pad, scale, 16, 18 * scale);
  }
  if (overlay.opacity256 > 0 && !overlay.help.empty()) {
    // The largest enlargement at which the help, laid out in the width, fits the height too; then
    // its short form; then the short form in glyphs of half height.
    auto fits = [&](const std::vector<std::string>& lines, int scale, int lineH) {
      return static_cast<int>(lines.size()) * lineH + 12 * scale <= h;
    };
    std::vector<std::string> lines;
    int scale = glyphScale(h), glyphRows = 16, lineH = 18 * scale;
    for (; scale >= 1; --scale) {
      // Wrapped anew at each scale, as the columns change with it. At a height of 1080, 20 lines
      // need 1116 at scale 3; if they are still 20 at scale 2 they need 744 and fit.
      lines = helpLines(overlay.helpTitle, overlay.help, w / (8 * scale) - 3);
      lineH = 18 * scale;
      if (fits(lines, scale, lineH)) break;
    }
    // Scale 0 means that the loop ended without a fit.
    if (scale < 1) {
      scale = 1;
      out.helpBrief = true;
      lines = briefHelpLines(overlay.helpTitle, overlay.help, w / 8 - 3);
      lineH = 16;
      if (!fits(lines, 1, lineH)) {
        glyphRows = 8;
        lineH = 8;
      }
    }
    TextBox t = boxed(std::move(lines), 0, 0, scale, glyphRows, lineH);
    t.box.x = std::max(0, (w - t.box.w) / 2);
    // Help too tall even in half-height glyphs starts at the top and is clipped at the bottom by
    // the Canvas.
    t.box.y = std::max(0, (h - t.box.h) / 2);
    out.help = std::move(t);
    // The help, asked for last, takes the place of what it would overlap.
    auto overlaps = [&](const TextBox& b) {
      const Rect& a = out.help.box;
      return !b.lines.empty() && a.x < b.box.x + b.box.w && b.box.x < a.x + a.w &&
             a.y < b.box.y + b.box.h && b.box.y < a.y + a.h;
    };
    // A box without lines is skipped when drawing.
    if (overlaps(out.message)) out.message = {};
    if (overlaps(out.stats)) out.stats = {};
  }
  return out;
}

Scaler::Rows drawOverlay(const Overlay& overlay, const FontBytes& font, std::uint32_t* out,
                         int pitchPixels, Rect area) {
  Canvas canvas{out, pitchPixels, area};
  if (!overlay.visible() || area.w <= 0 || area.h <= 0) return {};
  // The texts keep above the bar while it is up (it gives way to the help).
  const int textH = overlay.bar.shown() ? std::clamp(overlay.bar.strip.y, 0, area.h) : area.h;
  const OverlayLayout layout = layoutOverlay(overlay, area.w, textH);
  auto draw = [&](const TextBox& t, int opacity256) {
    if (t.lines.empty()) return;
    const int pad = 6 * t.scale;
    const int x = area.x + t.box.x, y = area.y + t.box.y;
    canvas.box(x, y, t.box.w, t.box.h, opacity256);
    for (std::size_t i = 0; i < t.lines.size(); ++i)
      canvas.text(font, t.lines[i], x + pad, y + pad + static_cast<int>(i) * t.lineH, t.scale,
                  t.glyphRows, opacity256);
  };
  draw(layout.message, overlay.opacity256);
  draw(layout.stats, 256);
  draw(layout.help, overlay.opacity256);
  if (overlay.bar.shown()) {
    const Scaler::Rows bar = drawBar(overlay.bar, font, out, pitchPixels, area);
    if (!bar.empty()) {
      // The bar is drawn without this Canvas, so its rows are joined in by hand.
      canvas.first = std::min(canvas.first, bar.first);
      canvas.last = std::max(canvas.last, bar.last);
    }
  }
  if (canvas.first >= canvas.last) return {};
  return {canvas.first, canvas.last};
}

void shadeBox(std::uint32_t* out, int pitchPixels, Rect area, Rect box, int opacity256) {
  Canvas{out, pitchPixels, area}.box(box.x, box.y, box.w, box.h, opacity256);
}

// Mixes towards any colour, where shadeBox only darkens; parts of the box outside the area are
// left out.
void fillBox(std::uint32_t* out, int pitchPixels, Rect area, Rect box, std::uint32_t colour,
             int share256) {
  const int x0 = std::max(box.x, area.x), y0 = std::max(box.y, area.y);
  const int x1 = std::min(box.x + box.w, area.x + area.w);
  const int y1 = std::min(box.y + box.h, area.y + area.h);
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitchPixels;
    for (int x = x0; x < x1; ++x) row[x] = mix(row[x], colour, share256);
  }
}

// Draws letters alone, in full-height glyphs; a caller who wants a darker ground calls shadeBox
// first.
void drawText(const FontBytes& font, const std::string& line, int x, int y, int scale,
              int opacity256, std::uint32_t* out, int pitchPixels, Rect area) {
  Canvas{out, pitchPixels, area}.text(font, line, x, y, scale, 16, opacity256);
}

}  // namespace present
