// The wave table: for each of the 320 screen columns the screen offset at which the scroller
// places that column of its 16-row text strip. Entry c is y(c) * 320 + c, where y(c) is a sine
// wave of rows; the strip's rows then land on screen rows y + 1, y + 3, ..., y + 31. A 321st
// entry follows, which the scroller never reads.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "tools/image_io.hpp"

namespace tools {

inline constexpr int kWaveColumns = 320;
inline constexpr int kWaveEntries = 321;
inline constexpr int kWaveFileBytes = kWaveEntries * 2;
// The lowest top row that keeps all 31 rows of the strip on the 200-row screen.
inline constexpr int kWaveMaxRow = 168;

// The row y(c) of each screen column.
std::array<int, kWaveColumns> waveRows();

// off.sin: 321 little-endian 16-bit offsets.
Bytes makeWaveTable();

// The scroller's picture when its strip holds the given text starting at strip column 0: ink
// pixels in the scroller's dark blue on black. font is the 4096-byte packed font.
RgbImage wavePreview(std::span<const std::uint8_t> font, std::string_view text);

}  // namespace tools
