// The export's pictures go through the presentation pipeline: a picture filter in the plan
// reaches every kind of file, in the one-pass writers and in the stretches alike. The filter
// here turns every colour into its complement, so that each decoded frame can be checked against
// its record's complement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "host/export/video.hpp"
#include "show/timeline.hpp"
#include "tests/support/export_files.hpp"

namespace {

using namespace testing_support;

class Complement final : public present::PictureFilter {
 public:
  void apply(std::uint32_t, present::RgbPicture& picture) override {
    for (auto& c : picture) c = 0xFF000000U | (~c & 0x00FFFFFFU);
  }
};

struct FilteredCase {
  const char* name;
  bool raw;
  int scale;  // 0: as the format has it
  int fps;
  std::uint32_t width, height;
  double minDb;  // 0: exact
};

TEST(FilteredExport, EveryKindOfFileShowsTheFiltersPictures) {
  const show::Step& palette = *show::sceneByKey("palette");
  // Twenty records of the palette scene, whose colours change every retrace.
  const host::Clip clip{palette.firstRecord + 100, palette.firstRecord + 120};
  std::vector<std::uint32_t> records;
  for (std::uint32_t r = clip.fromPeriod; r < clip.toPeriod; ++r) records.push_back(r);
  const Capture capture = captureShow(records);
  const assets::DataFiles files =
      host::readDataFiles(fs::path(INTRO_EXECUTABLE).parent_path(), nullptr);
  const FilteredCase cases[] = {
      {"f.mkv", false, 0, 70, 320, 200, 0},   {"f.png", true, 0, 60, 320, 200, 0},
      {"f.gif", false, 1, 50, 320, 240, 0},   {"f.mp4", false, 1, 70, 320, 240, 30},
      {"f.webm", false, 1, 60, 320, 240, 25},
  };
  for (const FilteredCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    host::Options options;
    options.mode = host::Mode::record;
    options.output = dir / c.name;
    options.raw = c.raw;
    if (c.scale > 0) options.scale = c.scale;
    options.clip = clip;
    options.framesPerSecond = c.fps;
    exporter::VideoPlan plan = exporter::planVideo(options);
    plan.filters.push_back([] { return std::make_unique<Complement>(); });
    ASSERT_FALSE(
        exporter::renderShowVideo(options.output, plan, files, [](std::uint32_t) {}).empty());
    std::uint32_t n = 0;
    const std::uint32_t decoded = readFrames(
        {"ffmpeg", "-v", "error", "-i", options.output, "-fps_mode", "passthrough", "-f",
         "rawvideo", "-pix_fmt", "rgb24", "-"},
        std::size_t(c.width) * c.height * 3,
        [&](std::uint32_t, const std::vector<std::uint8_t>& f) {
          // Frame j shows the record up j / fps s into the part.
          const std::uint32_t record = clip.fromPeriod + n * 70 / std::uint32_t(c.fps);
          ++n;
          if (record >= clip.toPeriod) return;
          const Kept& k = capture.kept.at(record);
          std::vector<std::uint8_t> expected =
              c.width * c.height == 64000 ? k.rgb() : k.scaledRgb(1);
          for (auto& v : expected) v = std::uint8_t(255 - v);
          if (c.minDb == 0) {
            EXPECT_TRUE(f == expected) << "frame " << n - 1 << " is not its record's complement";
          } else {
            EXPECT_GT(psnr(f, expected), c.minDb) << "frame " << n - 1;
          }
        });
    // The palette scene changes every picture, so none is merged with the one before.
    EXPECT_EQ(decoded, plan.schedule.frameCount());
  }
}

}  // namespace
