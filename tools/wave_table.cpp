#include "tools/wave_table.hpp"

#include "tools/cloud_picture.hpp"
#include "tools/deterministic_math.hpp"

namespace tools {
namespace {

// One full period across the screen, centred on the screen's middle. A gentler slope than this
// shears the glyphs less but makes a dull line; with this amplitude the steepest part of the
// wave lifts a glyph by under 7 rows from its left edge to its right edge, and the text still
// reads as upright letters riding the wave.
constexpr double kCentreRow = 84.0;
constexpr double kAmplitudeRows = 40.0;
constexpr double kPeriodColumns = 320.0;
// Both screen edges sit on the middle row: new text comes in at mid-height on the right, sinks
// into the trough over the right half, climbs through the middle to the crest over the left
// half and leaves at mid-height again.
constexpr double kPhaseColumns = 0.0;

constexpr int kStripRows = 16;
constexpr int kCellColumns = 10;
constexpr int kGlyphBytes = 16;

}  // namespace

std::array<int, kWaveColumns> waveRows() {
  std::array<int, kWaveColumns> rows{};
  for (int c = 0; c < kWaveColumns; ++c) {
    const double s = sine(2.0 * kPi * (c - kPhaseColumns) / kPeriodColumns);
    rows[c] = static_cast<int>(roundToInt(kCentreRow - kAmplitudeRows * s));
  }
  return rows;
}

Bytes makeWaveTable() {
  const auto rows = waveRows();
  Bytes file(kWaveFileBytes);
  for (int c = 0; c < kWaveEntries; ++c) {
    // Entry 320 is never read; it continues the formula with column 0's row.
    const int row = rows[c % kWaveColumns];
    const auto offset = static_cast<std::uint16_t>(row * kScreenWidth + c);
    file[2 * c] = static_cast<std::uint8_t>(offset & 0xFF);
    file[2 * c + 1] = static_cast<std::uint8_t>(offset >> 8);
  }
  return file;
}

RgbImage wavePreview(std::span<const std::uint8_t> font, std::string_view text) {
  const Rgb ink{0, 0, dacLevelTo8Bit(42)};
  RgbImage image(kScreenWidth, kScreenHeight);
  const auto rows = waveRows();
  for (int c = 0; c < kWaveColumns; ++c) {
    const std::size_t cell = static_cast<std::size_t>(c / kCellColumns);
    const int glyphColumn = c % kCellColumns;
    if (cell >= text.size() || glyphColumn >= 8) {
      continue;
    }
    const auto code = static_cast<std::uint8_t>(text[cell]);
    for (int r = 0; r < kStripRows; ++r) {
      const std::uint8_t bits = font[static_cast<std::size_t>(code) * kGlyphBytes + r];
      if (bits & (0x80 >> glyphColumn)) {
        image.set(c, rows[c] + 1 + 2 * r, ink);
      }
    }
  }
  return image;
}

}  // namespace tools
