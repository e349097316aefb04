// The contact sheet: one picture of each of the seven scenes, labelled with its number, its name
// and the moment it was taken, in a grid of four by two. The eighth cell names the show.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/data_files.hpp"
#include "display/vga.hpp"

namespace exporter {

struct SceneMoment {
  const char* name;
  std::uint32_t record;  // the record of the capture shown for the scene
};

// Scene ranges in records: title card 0-511, scroller 532-1131, orbiting blocks 1252-1751,
// palette cycling 1872-2371, dot grid 2492-2891, point-light logo 3012-3911, zoom 4032-4227.
inline constexpr std::array<SceneMoment, 7> kSceneMoments{{
    {"Title card", 300},
    {"Wave scroller", 620},
    {"Orbiting blocks", 1700},
    {"Palette cycling", 2100},
    {"Rotating dot grid", 2500},
    {"Point-light logo", 3100},
    {"Zoom", 4120},
}};

// One record kept for the sheet.
struct KeptPicture {
  std::array<std::uint8_t, display::kPictureBytes> picture{};
  std::array<std::uint8_t, display::kDacBytes> dac{};
  display::RetraceView view() const { return {picture, dac, 0}; }
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Draws `text` with the 8x16 glyphs of `font` (bit 7 is the left column), each pixel a square of
// `size`, its top-left corner at (x, y); what falls outside the image is left out.
void drawLabel(RgbImage& image, const assets::FontTable& font, int x, int y,
               const std::string& text, std::array<std::uint8_t, 3> colour, int size = 1);

// The sheet of the seven pictures, each 4:3 at `scale`.
RgbImage composeContactSheet(std::span<const KeptPicture, 7> pictures,
                             const assets::FontTable& font, int scale);

}  // namespace exporter
