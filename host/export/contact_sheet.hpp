// The contact sheet: one picture of each scene, labelled with its number, its name and the moment
// it was taken, in rows of four. The cell after the last scene names the show (for the seven
// scenes: a grid of four by two, the eighth cell the show's).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "show/timeline.hpp"

namespace exporter {

// The picture shown for a scene: a record chosen where the scene shows itself well, given as how
// far into the scene it lies. The scene's number, name and first record are the timeline's.
struct SceneMoment {
  std::string_view key;     // the scene's key in show::kTimeline
  std::uint32_t recordsIn;  // records after the scene's first

  constexpr const show::Step& scene() const { return *show::sceneByKey(key); }
  constexpr std::uint32_t record() const { return scene().firstRecord + recordsIn; }
};

// One moment for each scene, in the order the scenes play: the list's (show/scene_list.hpp).
inline constexpr std::array<SceneMoment, show::kSceneCount> kSceneMoments = [] {
  std::array<SceneMoment, show::kSceneCount> moments{};
  for (std::size_t i = 0; i < moments.size(); ++i)
    moments[i] = {show::kScenes[i].key, show::kScenes[i].sheetRecordsIn};
  return moments;
}();

static_assert([] {
  for (std::size_t i = 0; i < kSceneMoments.size(); ++i) {
    const SceneMoment& m = kSceneMoments[i];
    if (m.scene().sceneNumber != int(i) + 1 || m.recordsIn >= m.scene().lengthRecords) return false;
  }
  return true;
}());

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

// The sheet of the scenes' pictures, each 4:3 at `scale`.
RgbImage composeContactSheet(std::span<const KeptPicture, show::kSceneCount> pictures,
                             const assets::FontTable& font, int scale);

}  // namespace exporter
