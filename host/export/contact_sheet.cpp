/*
 * Builds one RGB image from a kept picture of each scene. The sheet is filled with the background
 * first; then the cells are drawn in turn, each picture scaled into a shared tile buffer and
 * copied in, and the labels drawn straight onto the sheet. Pictures and kSceneMoments are matched
 * by index, so they must be in the same order.
 */
#include "host/export/contact_sheet.hpp"

#include <cstdio>
#include <cstring>

#include "host/common/names.hpp"
#include "host/export/picture.hpp"
#include "host/present/pipeline.hpp"

namespace exporter {
namespace {

constexpr std::array<std::uint8_t, 3> kBackground{24, 24, 28};
constexpr std::array<std::uint8_t, 3> kLabelColour{230, 230, 230};
constexpr std::array<std::uint8_t, 3> kTimeColour{150, 150, 160};

}  // namespace

void drawLabel(RgbImage& image, const assets::FontTable& font, int x, int y,
               const std::string& text, std::array<std::uint8_t, 3> colour, int size) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast to an unsigned byte keeps a char above 127 from becoming a negative glyph index.
    const auto code = static_cast<std::uint8_t>(text[i]);
    const int gx = x + int(i) * 8 * size;
    for (int r = 0; r < 16; ++r) {
      const std::uint8_t bits = font.row(code, r);
      for (int k = 0; k < 8; ++k) {
        if (((bits >> (7 - k)) & 1) == 0) continue;
        for (int dy = 0; dy < size; ++dy) {
          for (int dx = 0; dx < size; ++dx) {
            const int px = gx + k * size + dx;
            const int py = y + r * size + dy;
            // Clipping is per pixel, so a glyph across the edge keeps its visible part.
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            std::uint8_t* p = image.rgb.data() + (std::size_t(py) * image.width + px) * 3;
            std::memcpy(p, colour.data(), 3);
          }
        }
      }
    }
  }
}

RgbImage composeContactSheet(std::span<const KeptPicture, show::kSceneCount> pictures,
                             const assets::FontTable& font, int scale) {
  const PictureSize tile = aspectSize(scale);
  const int margin = 8 * scale;
  // One 16-pixel row of glyphs with 4 pixels of space above and below, all times scale.
  const int labelHeight = 16 * scale + 8 * scale;
  const int columns = 4;
  const int cells = show::kSceneCount + 1;  // the scenes, then the show's name
  // Rounds up: seven scenes and the name make 8 cells, and (8 + 3) / 4 = 2 rows.
  const int rows = (cells + columns - 1) / columns;
  RgbImage sheet;
  sheet.width = margin + columns * (tile.width + margin);
  sheet.height = margin + rows * (tile.height + labelHeight + margin);
  sheet.rgb.resize(std::size_t(sheet.width) * std::size_t(sheet.height) * 3);
  for (std::size_t i = 0; i < sheet.rgb.size(); i += 3)
    std::memcpy(&sheet.rgb[i], kBackground.data(), 3);

  std::vector<std::uint8_t> tileRgb(std::size_t(tile.width) * std::size_t(tile.height) * 3);
  present::Pipeline pipeline;
  for (int n = 0; n < cells; ++n) {
    const int left = margin + (n % columns) * (tile.width + margin);
    const int top = margin + (n / columns) * (tile.height + labelHeight + margin);
    if (n == show::kSceneCount) {
      drawLabel(sheet, font, left, top, "intro", kLabelColour, 2 * scale);
      drawLabel(sheet, font, left, top + 40 * scale,
                host::countInWords(show::kSceneCount) + " scenes", kTimeColour, scale);
      drawLabel(sheet, font, left, top + 60 * scale,
                std::to_string(show::kShowRetraces) + " retraces at " +
                    std::to_string(show::kRetracesPerSecond) + " Hz",
                kTimeColour, scale);
      drawLabel(sheet, font, left, top + 80 * scale, "320x200, 256 colours", kTimeColour, scale);
      continue;
    }
    scaleToRgb(
        pipeline.prepare(pictures[std::size_t(n)].view(), kSceneMoments[std::size_t(n)].record()),
        scale, tileRgb);
    // The tile is copied row by row because a sheet row is wider than a tile row.
    const std::size_t rowBytes = std::size_t(tile.width) * 3;
    for (int y = 0; y < tile.height; ++y)
      std::memcpy(sheet.rgb.data() + (std::size_t(top + y) * sheet.width + left) * 3,
                  tileRgb.data() + std::size_t(y) * rowBytes, rowBytes);
    const SceneMoment& moment = kSceneMoments[std::size_t(n)];
    const int labelTop = top + tile.height + 4 * scale;
    std::string name = std::to_string(moment.scene().sceneNumber);
    name += ' ';
    name += moment.scene().name;
    drawLabel(sheet, font, left, labelTop, name, kLabelColour, scale);
    char when[32];
    // Rounding to tenths comes before the split, so a carry reaches the minutes: at 70 retraces a
    // second, record 4198 would give (41980 + 35) / 70 = 600 tenths, shown as 1:00.0 and not
    // 0:60.0.
    const unsigned tenths =
        (moment.record() * 10 + show::kRetracesPerSecond / 2) / show::kRetracesPerSecond;
    std::snprintf(when, sizeof when, "%u:%02u.%u", tenths / 600, (tenths / 10) % 60, tenths % 10);
    // The time ends flush with the picture's right edge: glyphs are 8 pixels wide, so "1:00.0"
    // takes 48 times scale.
    const int whenWidth = int(std::strlen(when)) * 8 * scale;
    drawLabel(sheet, font, left + tile.width - whenWidth, labelTop, when, kTimeColour, scale);
  }
  return sheet;
}

}  // namespace exporter
