// Makes the README's picture of reduced flashing: pairs of consecutive pictures of the title card
// (its fade-in, its strobe, its fade-out), as made in the top row and with reduced flashing below,
// each 4:3 at its own size, written as a PNG.
//
//   intro_flashing_strip FILE.png [DATA_DIR]
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "host/common/file_service.hpp"
#include "host/export/contact_sheet.hpp"
#include "host/export/picture.hpp"
#include "host/export/png_file.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

namespace {

// Pairs of records into the title card: two pictures of the fade-in, of the strobe, of the
// fade-out.
constexpr std::uint32_t kRecordsIn[] = {100, 101, 250, 251, 430, 431};
constexpr std::array<std::uint8_t, 3> kBackground{24, 24, 28};
constexpr std::array<std::uint8_t, 3> kLabel{230, 230, 230};
constexpr std::array<std::uint8_t, 3> kCaption{150, 150, 160};

}  // namespace

// Renders both rows from a single run of the show, passing each chosen record through two
// pipelines that differ only in the filter. Exit code 2 means wrong arguments, 1 an exception, 0
// success.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: intro_flashing_strip FILE.png [DATA_DIR]\n");
    return 2;
  }
  try {
    const std::optional<std::filesystem::path> dataDir =
        argc == 3 ? std::optional<std::filesystem::path>(argv[2]) : std::nullopt;
    const assets::DataFiles files = host::readDataFiles(dataDir);
    // The plan comes from the pictures of the whole show, so it has to exist before the run below
    // that draws the strip.
    const auto plan = present::FlashPlan::of(present::showPictures(files));
    present::ReducedFlashing filter(plan);
    present::Pipeline asMade, reduced;
    reduced.addFilter(filter);

    const exporter::PictureSize tile = exporter::aspectSize(1);
    constexpr int kMargin = 12;
    constexpr int kLine = 20;
    const int columns = static_cast<int>(std::size(kRecordsIn));
    exporter::RgbImage strip;
    strip.width = kMargin + columns * (tile.width + kMargin);
    // Each row holds a label line, a caption line, the tile and a margin. With a tile of w by h,
    // the six columns make the strip 84 + 6w wide and 116 + 2h high.
    strip.height = kMargin + 2 * (2 * kLine + tile.height + kMargin);
    strip.rgb.resize(std::size_t(strip.width) * std::size_t(strip.height) * 3);
    for (std::size_t i = 0; i < strip.rgb.size(); i += 3)
      std::memcpy(&strip.rgb[i], kBackground.data(), 3);
    assets::FontTable font;
    assets::MemoryFileService(files).readInto(assets::kFontFileName, font.bytes);

    const std::uint32_t first = show::sceneByKey("title")->firstRecord;
    // Holds one tile and is used again for every picture; its size has to match what scaleToRgb
    // makes at scale 1, as aspectSize(1) gives it.
    std::vector<std::uint8_t> rgb(std::size_t(tile.width) * std::size_t(tile.height) * 3);
    std::uint32_t record = 0;
    std::size_t next = 0;
    show::runVirtualShowWhile(files, [&](const display::RetraceView& view, bool) {
      const std::uint32_t r = record++;
      // Only the next wanted record is compared, so kRecordsIn must stay in ascending order: a
      // smaller number after a larger one would already have gone by, and no later column would be
      // filled.
      if (r != first + kRecordsIn[next]) return true;
      const int left = kMargin + int(next) * (tile.width + kMargin);
      for (int row = 0; row < 2; ++row) {
        present::Pipeline& pipeline = row == 0 ? asMade : reduced;
        // The pipelines see just the six chosen records, so each is told the record's number in
        // the show and not the column's.
        exporter::scaleToRgb(pipeline.prepare(view, r), 1, rgb);
        const int top = kMargin + row * (2 * kLine + tile.height + kMargin);
        if (next == 0)
          exporter::drawLabel(strip, font, kMargin, top,
                              row == 0 ? "As made" : "With reduced flashing", kLabel);
        char caption[48];
        std::snprintf(caption, sizeof caption, "retrace %u, %.2f s", r,
                      double(r) / show::kRetracesPerSecond);
        exporter::drawLabel(strip, font, left, top + kLine, caption, kCaption);
        // Copies the tile line by line, because a line of the strip is wider than one of the tile.
        // In the top row the label is at y 12, the caption at 32 and the picture starts at 52; in
        // the lower row all three are 52 + h further down.
        for (int y = 0; y < tile.height; ++y)
          std::memcpy(strip.rgb.data() +
                          (std::size_t(top + 2 * kLine + y) * strip.width + std::size_t(left)) * 3,
                      rgb.data() + std::size_t(y) * std::size_t(tile.width) * 3,
                      std::size_t(tile.width) * 3);
      }
      return ++next != std::size(kRecordsIn);
    });
    // The file is written after the run and the encoding are done, so an exception from either
    // leaves the output path untouched.
    exporter::writeWholeFile(argv[1], exporter::encodeRgbPng(strip.rgb, strip.width, strip.height));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro_flashing_strip: %s\n", e.what());
    return 1;
  }
  return 0;
}
