// The icon: the resampling that makes every size from the master, what the master shows, and
// the committed icons being exactly what make_icon writes today (compared picture by picture,
// so that a different zlib's compression does not count as a change).
#include "tools/icon.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/tools/committed_assets.hpp"

namespace tools::testing {
namespace {

RgbaImage solid(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  RgbaImage image{size, size, {}};
  for (int i = 0; i < size * size; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, a});
  return image;
}

const std::uint8_t* pixel(const RgbaImage& image, int x, int y) {
  return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

TEST(IconResampling, SameSizeIsTheMasterItself) {
  const RgbaImage master =
      iconMaster(committed("assets/cloud_picture.bin"), committed("assets/logo_image.bin"));
  EXPECT_EQ(iconOfSize(master, kIconMasterSize).pixels, master.pixels);
}

TEST(IconResampling, DoublingRepeatsEachPixelAsATwoByTwoBlock) {
  const RgbaImage master =
      iconMaster(committed("assets/cloud_picture.bin"), committed("assets/logo_image.bin"));
  const RgbaImage big = iconOfSize(master, 2 * kIconMasterSize);
  for (int y = 0; y < big.height; y += 7)
    for (int x = 0; x < big.width; x += 5)
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(pixel(big, x, y)[k], pixel(master, x / 2, y / 2)[k]) << x << "," << y;
}

TEST(IconResampling, ShrinkingAveragesTheCoveredAreaWeightedByAlpha) {
  // Left half opaque red, right half fully transparent green: one pixel of it is half covered,
  // and its colour is the opaque part's alone (the transparent green weighs nothing).
  RgbaImage half = solid(4, 255, 0, 0, 255);
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x) {
      std::uint8_t* p = &half.pixels[(static_cast<std::size_t>(y) * 4 + x) * 4];
      p[0] = 0;
      p[1] = 255;
      p[3] = 0;
    }
  const RgbaImage one = iconOfSize(half, 1);
  EXPECT_EQ(one.pixels, (std::vector<std::uint8_t>{255, 0, 0, 128}));
  // Three output pixels from four: the middle one covers a third of each of two pixels of
  // levels 0 and 90 (rows alike), so its level is their mean.
  RgbaImage ramp = solid(4, 0, 0, 0, 255);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      ramp.pixels[(static_cast<std::size_t>(y) * 4 + x) * 4] = (x / 2) * 90;
  const RgbaImage three = iconOfSize(ramp, 3);
  EXPECT_EQ(pixel(three, 0, 1)[0], 0);
  EXPECT_EQ(pixel(three, 1, 1)[0], 45);
  EXPECT_EQ(pixel(three, 2, 1)[0], 90);
  EXPECT_EQ(pixel(three, 1, 1)[3], 255);
}

TEST(IconMaster, RoundedSquareOfCloudWithTheCowInTheMiddle) {
  const RgbaImage master =
      iconMaster(committed("assets/cloud_picture.bin"), committed("assets/logo_image.bin"));
  ASSERT_EQ(master.width, kIconMasterSize);
  ASSERT_EQ(master.height, kIconMasterSize);
  const int last = kIconMasterSize - 1;
  for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
    EXPECT_EQ(pixel(master, x, y)[3], 0) << "corner " << x << "," << y;
  int opaque = 0;
  int grey = 0;
  for (int y = 0; y < kIconMasterSize; ++y) {
    for (int x = 0; x < kIconMasterSize; ++x) {
      const std::uint8_t* p = pixel(master, x, y);
      opaque += p[3] == 255 ? 1 : 0;
      grey += p[0] == p[1] && p[1] == p[2] && p[0] >= 112 ? 1 : 0;
      // The cloud under the fire ramp has no blue at all.
      if (p[3] == 255 && !(p[0] == p[1] && p[1] == p[2])) {
        ASSERT_EQ(p[2], 0) << x << "," << y;
      }
    }
  }
  // Only the corners are cut off, and the cow's 4744 pixels are all there, in light grey.
  EXPECT_GT(opaque, kIconMasterSize * kIconMasterSize * 95 / 100);
  EXPECT_EQ(grey, 4744);
  // The middle of the cow's body.
  const std::uint8_t* body = pixel(master, 64, 60);
  EXPECT_TRUE(body[0] == body[1] && body[1] == body[2]) << int(body[0]) << " " << int(body[1]);
}

TEST(IconRegeneration, CommittedIconsAreWhatMakeIconWrites) {
  if (!pngAvailable()) GTEST_SKIP() << "this build has no libpng, so it cannot read the icons";
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("intro_tools_icon_" + std::to_string(::getpid()));
  std::filesystem::remove_all(out);
  const std::string command = std::string("\"") + MAKE_ICON + "\" --input \"" +
                              (repoRoot() / "assets").string() + "\" --out-dir \"" + out.string() +
                              "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const int size : kIconSizes) {
    const std::string name = "intro-" + std::to_string(size) + ".png";
    const RgbaImage made = readPngRgba(out / name);
    const RgbaImage kept = readPngRgba(repoRoot() / "packaging/icons" / name);
    EXPECT_EQ(made.width, size) << name;
    EXPECT_EQ(made.height, size) << name;
    EXPECT_EQ(kept.width, made.width) << name;
    EXPECT_EQ(kept.height, made.height) << name;
    EXPECT_TRUE(kept.pixels == made.pixels)
        << "packaging/icons/" << name
        << " differs from what make_icon writes; rebuild the target regenerate_assets if the "
           "change is intended";
  }
  std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace tools::testing
