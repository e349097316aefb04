// The GIF writer on pictures made to be hard for it, read back by FFmpeg's GIF decoder: noise
// that fills the code table again and again, a colour table that changes under the same indices,
// small changes in a corner, repeats, and one colour over the whole picture. Every decoded pixel
// must be the picture's own colour, and the delays add up in hundredths of a second.
#include "host/export/gif_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "tests/support/export_files.hpp"

namespace {

using namespace testing_support;

struct Picture {
  std::array<std::uint8_t, display::kPictureBytes> picture{};
  std::array<std::uint8_t, display::kDacBytes> dac{};
  present::Palette palette{};
  // The picture as the presentation pipeline hands it on, without filters.
  present::Picture presented() {
    palette = present::paletteOf(dac);
    return {picture.data(), &palette, nullptr};
  }
  Kept kept() const {
    return {std::vector<std::uint8_t>(picture.begin(), picture.end()),
            std::vector<std::uint8_t>(dac.begin(), dac.end())};
  }
};

// The delays of the graphic control blocks and the frames' rectangles, walking the file's blocks.
struct GifBlocks {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<int> delays;
  int frames = 0;
  bool loops = false;
};

GifBlocks readBlocks(const std::string& bytes) {
  GifBlocks g;
  auto u8 = [&](std::size_t at) { return int(std::uint8_t(bytes.at(at))); };
  auto u16 = [&](std::size_t at) { return u8(at) | (u8(at + 1) << 8); };
  if (bytes.substr(0, 6) != "GIF89a") return g;
  g.width = u16(6);
  g.height = u16(8);
  std::size_t at = 13;
  if (u8(10) & 0x80) at += 3U << ((u8(10) & 7) + 1);
  auto skipSubBlocks = [&] {
    while (u8(at) != 0) at += std::size_t(u8(at)) + 1;
    ++at;
  };
  for (;;) {
    const int kind = u8(at++);
    if (kind == 0x3B) break;
    if (kind == 0x21) {
      const int label = u8(at++);
      if (label == 0xF9) g.delays.push_back(u16(at + 2));
      if (label == 0xFF && bytes.substr(at + 1, 11) == "NETSCAPE2.0") g.loops = u16(at + 14) == 0;
      skipSubBlocks();
    } else if (kind == 0x2C) {
      const int flags = u8(at + 8);
      at += 9;
      if (flags & 0x80) at += 3U << ((flags & 7) + 1);
      ++at;  // the minimum code size
      skipSubBlocks();
      ++g.frames;
    } else {
      return g;
    }
  }
  g.ok = true;
  return g;
}

struct GifRun {
  const char* label;
  bool raw;
  int scale;
};

TEST(GifWriter, EveryPixelDecodesToItsPicturesColour) {
  std::mt19937 random(13);
  // The pictures in order, and how many frames each stays.
  std::vector<std::pair<Picture, std::uint32_t>> shown;
  Picture p;
  for (auto& v : p.picture) v = std::uint8_t(random());
  for (auto& v : p.dac) v = std::uint8_t(random() & 63);
  shown.push_back({p, 1});  // noise: the code table fills many times over
  for (std::size_t i = 0; i < p.dac.size(); ++i) p.dac[i] = std::uint8_t((p.dac[i] + 17) & 63);
  shown.push_back({p, 1});  // the same indices, other colours
  for (int y = 97; y < 99; ++y)
    for (int x = 150; x < 153; ++x) p.picture[std::size_t(y) * 320 + x] ^= 0x55;
  shown.push_back({p, 2});  // a small change in the middle
  shown.push_back({p, 1});  // the same picture again: it only stays longer
  p.picture[64000 - 1] ^= 1;
  if (p.dac[3 * p.picture[64000 - 1]] == p.dac[3 * (p.picture[64000 - 1] ^ 1)])
    p.dac[3 * p.picture[64000 - 1]] ^= 1;
  shown.push_back({p, 1});  // the last pixel alone
  Picture flat;
  flat.picture.fill(7);
  flat.dac[21] = 63;
  shown.push_back({flat, 3});  // one colour everywhere: the longest codes
  // The distinct pictures as they should decode, and their delays at 50 a second.
  const std::vector<std::size_t> distinct{0, 1, 2, 4, 5};
  const std::vector<int> delays{2, 2, 6, 2, 6};

  for (const GifRun& run :
       {GifRun{"raw", true, 0}, GifRun{"scale 1", false, 1}, GifRun{"scale 2", false, 2}}) {
    SCOPED_TRACE(run.label);
    ScratchDir dir;
    host::Options options;
    options.mode = host::Mode::record;
    options.output = dir / "t.gif";
    options.raw = run.raw;
    if (!run.raw) options.scale = run.scale;
    const exporter::VideoPlan plan = exporter::planVideo(options);
    const int w = run.raw ? 320 : 320 * run.scale;
    const int h = run.raw ? 200 : 240 * run.scale;
    ASSERT_EQ(plan.width, w);
    ASSERT_EQ(plan.height, h);
    {
      exporter::GifWriter writer(options.output, plan);
      for (auto& [picture, frames] : shown) writer.addPicture(picture.presented(), frames);
      writer.finish();
    }
    const GifBlocks blocks = readBlocks(readText(options.output));
    ASSERT_TRUE(blocks.ok);
    EXPECT_EQ(blocks.width, w);
    EXPECT_EQ(blocks.height, h);
    EXPECT_TRUE(blocks.loops);
    EXPECT_EQ(blocks.frames, int(distinct.size()));
    EXPECT_EQ(blocks.delays, delays);

    std::size_t n = 0;
    const std::uint32_t decoded =
        readFrames({"ffmpeg", "-v", "error", "-i", options.output, "-fps_mode", "passthrough", "-f",
                    "rawvideo", "-pix_fmt", "rgb24", "-"},
                   std::size_t(w) * std::size_t(h) * 3,
                   [&](std::uint32_t, const std::vector<std::uint8_t>& frame) {
                     if (n >= distinct.size()) return;
                     const Kept k = shown[distinct[n]].first.kept();
                     const auto expected = run.raw ? k.rgb() : k.scaledRgb(run.scale);
                     std::size_t bad = 0;
                     while (bad < frame.size() && frame[bad] == expected[bad]) ++bad;
                     EXPECT_EQ(bad, frame.size())
                         << "frame " << n << " differs first at pixel " << bad / 3 % std::size_t(w)
                         << "," << bad / 3 / std::size_t(w);
                     ++n;
                   });
    EXPECT_EQ(decoded, distinct.size());
    EXPECT_EQ(n, distinct.size());
  }
}

// A picture with a colour a pixel, as a filter leaves it: up to 256 colours each is exact; past
// that the 256 most common are, and every other pixel takes the nearest of them.
TEST(GifWriter, APictureWithAColourAPixelKeepsItsColoursExactUpTo256) {
  struct Case {
    const char* label;
    int colours;  // distinct colours
  };
  for (const Case& c :
       {Case{"200 colours", 200}, Case{"256 colours", 256}, Case{"300 colours", 300}}) {
    SCOPED_TRACE(c.label);
    // Colour k (0..colours-1) covers 240 pixels for the first 256 and 10 for the rest; the rest
    // lie one step of blue from one of the first 256, which is then the nearest.
    auto colourOf = [](int k) {
      return 0xFF000000U | (std::uint32_t(k % 256) << 16) | std::uint32_t(k >= 256 ? 1 : 0);
    };
    present::RgbPicture rgb{};
    std::size_t at = 0;
    for (int k = 0; k < c.colours && k < 256; ++k)
      for (int n = 0; n < 240; ++n) rgb[at++] = colourOf(k);
    for (int k = 256; k < c.colours; ++k)
      for (int n = 0; n < 10; ++n) rgb[at++] = colourOf(k);
    while (at < rgb.size()) rgb[at++] = colourOf(0);
    ScratchDir dir;
    host::Options options;
    options.mode = host::Mode::record;
    options.output = dir / "t.gif";
    options.raw = true;
    const exporter::VideoPlan plan = exporter::planVideo(options);
    {
      exporter::GifWriter writer(options.output, plan);
      writer.addPicture(present::Picture{nullptr, nullptr, &rgb}, 1);
      writer.finish();
    }
    std::size_t wrong = 0;
    const std::uint32_t decoded = readFrames(
        {"ffmpeg", "-v", "error", "-i", options.output, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
        64000 * 3, [&](std::uint32_t, const std::vector<std::uint8_t>& f) {
          for (std::size_t i = 0; i < rgb.size(); ++i) {
            // The extra colours are drawn in the one they lie next to.
            const std::uint32_t expected = (rgb[i] & 0xFF) == 1 ? rgb[i] & ~0xFFU : rgb[i];
            const std::uint32_t got = 0xFF000000U | (std::uint32_t(f[3 * i]) << 16) |
                                      (std::uint32_t(f[3 * i + 1]) << 8) | f[3 * i + 2];
            if (got != expected) ++wrong;
          }
        });
    EXPECT_EQ(decoded, 1U);
    EXPECT_EQ(wrong, 0U);
  }
}

}  // namespace
