// The last stage of the presentation pipeline: where the picture lies in the output, how each
// filter maps destination pixels to source pixels, and the scaled pictures.
#include "host/present/scaler.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/present/colours.hpp"

namespace present {
namespace {

TEST(PictureRect, LetterboxesEachShapeInAnyWindow) {
  struct Case {
    int w, h;
    Aspect aspect;
    Rect expected;
  };
  const Case cases[] = {
      {640, 480, Aspect::fourThree, {0, 0, 640, 480}},
      {1280, 480, Aspect::fourThree, {320, 0, 640, 480}},  // pillarbox
      {640, 960, Aspect::fourThree, {0, 240, 640, 480}},   // letterbox
      {641, 480, Aspect::fourThree, {0, 0, 640, 480}},     // odd leftover column
      {1920, 1080, Aspect::fourThree, {240, 0, 1440, 1080}},
      {640, 480, Aspect::square, {0, 40, 640, 400}},
      {1920, 1080, Aspect::square, {96, 0, 1728, 1080}},
      {1000, 300, Aspect::stretch, {0, 0, 1000, 300}},
      {1, 1, Aspect::fourThree, {0, 0, 1, 1}},
      {0, 100, Aspect::fourThree, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureRect(c.w, c.h, c.aspect), c.expected)
        << c.w << "x" << c.h << " aspect " << static_cast<int>(c.aspect);
  }
}

TEST(AxisTaps, NearestTakesTheSourcePixelUnderEachCentre) {
  // 320 -> 960: every source pixel three times; 200 -> 100: every second one.
  const auto taps = axisTaps(320, 960, Filter::nearest);
  for (int i = 0; i < 960; ++i) {
    ASSERT_EQ(taps[static_cast<std::size_t>(i)],
              (Tap{static_cast<std::uint16_t>(i / 3), static_cast<std::uint16_t>(i / 3), 0}))
        << i;
  }
  const auto half = axisTaps(200, 100, Filter::nearest);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(half[static_cast<std::size_t>(i)].first, 2 * i + 1);
}

TEST(AxisTaps, SharpIsPlainInsideSourcePixelsAndBlendsOnlyTheSeams) {
  for (const int d : {200, 240, 400, 480, 720, 1080, 333, 150}) {
    const auto taps = axisTaps(200, d, Filter::sharp);
    int blended = 0;
    for (int i = 0; i < d; ++i) {
      const Tap& t = taps[static_cast<std::size_t>(i)];
      // The destination pixel's centre in source coordinates.
      const double centre = (i + 0.5) * 200.0 / d;
      if (t.share == 0) {
        EXPECT_EQ(t.first, t.second);
        EXPECT_NEAR(t.first + 0.5, centre, 1.0) << "d " << d << " i " << i;
      } else {
        ++blended;
        EXPECT_EQ(t.second, t.first + 1) << "d " << d << " i " << i;
        EXPECT_LE(t.first, centre);
        EXPECT_GE(t.second + 1.0, centre);
      }
    }
    // A whole multiple of the source size is plain nearest.
    if (d % 200 == 0) {
      EXPECT_EQ(blended, 0) << d;
    }
    // At most one blended pixel per seam when enlarging.
    if (d > 200) {
      EXPECT_LE(blended, 199) << d;
    }
  }
}

TEST(AxisTaps, LinearSharesFollowTheCentres) {
  const auto taps = axisTaps(320, 1280, Filter::linear);
  // Destination pixel 4k+2 sits 1/8 past source centre k: share 32/256 of pixel k+1.
  EXPECT_EQ(taps[6], (Tap{1, 2, 32}));
  // Destination pixel 4k+1 sits 1/8 before source centre k: share 224/256 of pixel k.
  EXPECT_EQ(taps[5], (Tap{0, 1, 224}));
  // The edges clamp to the first and last pixel.
  EXPECT_EQ(taps[0], (Tap{0, 0, 0}));
  EXPECT_EQ(taps[1279], (Tap{319, 319, 0}));
}

// A picture and colour table where every pixel's colour is known.
struct Fixture {
  std::array<std::uint8_t, display::kPictureBytes> picture{};
  std::array<std::uint8_t, display::kDacBytes> dac{};
  Fixture() {
    for (std::size_t i = 0; i < picture.size(); ++i)
      picture[i] = static_cast<std::uint8_t>((i * 37 + (i / 320) * 11) & 0xFF);
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>((i * 5) % 64);
  }
  std::uint32_t colour(int x, int y) const {
    const std::uint8_t v = picture[static_cast<std::size_t>(y * 320 + x)];
    return 0xFF000000U | (std::uint32_t{present::expand6(dac[v * 3u])} << 16) |
           (std::uint32_t{present::expand6(dac[v * 3u + 1])} << 8) |
           present::expand6(dac[v * 3u + 2]);
  }
};

TEST(Scaler, NearestEnlargementRepeatsEveryPixel) {
  const Fixture f;
  for (const int k : {1, 2, 3}) {
    Scaler scaler(320 * k, 200 * k, Filter::nearest);
    const int pitch = 320 * k + 7;  // rows further apart than the picture is wide
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * 200 * k, 0x12345678U);
    scaler.scale(f.picture, f.dac, out.data(), pitch * 4);
    for (int y = 0; y < 200 * k; ++y) {
      for (int x = 0; x < 320 * k; ++x)
        ASSERT_EQ(out[static_cast<std::size_t>(y * pitch + x)], f.colour(x / k, y / k))
            << "k " << k << " at " << x << "," << y;
      for (int x = 320 * k; x < pitch; ++x)
        ASSERT_EQ(out[static_cast<std::size_t>(y * pitch + x)], 0x12345678U);  // left alone
    }
  }
}

TEST(Scaler, SharpAndLinearBlendTheTwoTapsOfEachAxis) {
  const Fixture f;
  for (const Filter filter : {Filter::sharp, Filter::linear}) {
    for (const auto& [w, h] : {std::pair{960, 720}, std::pair{500, 333}, std::pair{1440, 1080}}) {
      Scaler scaler(w, h, filter);
      std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
      scaler.scale(f.picture, f.dac, out.data(), w * 4);
      const auto cols = axisTaps(320, w, filter);
      const auto rows = axisTaps(200, h, filter);
      // Each channel lies between the smallest and largest of the four source pixels, and a
      // pixel with no blending on either axis is the source colour exactly.
      for (int y = 0; y < h; y += 7) {
        for (int x = 0; x < w; x += 5) {
          const Tap& c = cols[static_cast<std::size_t>(x)];
          const Tap& r = rows[static_cast<std::size_t>(y)];
          const std::uint32_t got = out[static_cast<std::size_t>(y) * w + x];
          if (c.share == 0 && r.share == 0) {
            ASSERT_EQ(got, f.colour(c.first, r.first)) << x << "," << y;
            continue;
          }
          for (int shift : {0, 8, 16}) {
            const auto ch = [&](std::uint32_t v) { return (v >> shift) & 0xFF; };
            const std::uint32_t corners[4] = {
                ch(f.colour(c.first, r.first)), ch(f.colour(c.second, r.first)),
                ch(f.colour(c.first, r.second)), ch(f.colour(c.second, r.second))};
            const auto [lo, hi] = std::minmax({corners[0], corners[1], corners[2], corners[3]});
            ASSERT_GE(ch(got), lo) << x << "," << y;
            ASSERT_LE(ch(got), hi) << x << "," << y;
          }
          ASSERT_EQ(got >> 24, 0xFFU);
        }
      }
    }
  }
}

// Every pixel against the definition from the tap tables: each source row is first scaled
// across, (1 - c/256) of its column `first` plus c/256 of its column `second` in each 8-bit
// channel (rounded down), and the two rows of a destination row are then blended in the same way
// with the row's share. The sizes are those a window has (4:3 in 640x480, 1280x800, 1366x768, at
// whole factors and between them) and a few odd ones.
TEST(Scaler, EveryPixelIsTheBlendOfItsTapsAtTheUsualSizes) {
  const Fixture f;
  const auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t share) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16, 24}) {
      const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
      out |= ((ca * (256 - share) + cb * share) >> 8) << shift;
    }
    return out;
  };
  const std::pair<int, int> sizes[] = {{640, 480},  {320, 200},   {960, 720},   {1067, 800},
                                       {1024, 768}, {1366, 1025}, {1440, 1080}, {500, 333},
                                       {321, 201},  {1, 1},       {2880, 2160}};
  for (const Filter filter : {Filter::sharp, Filter::nearest, Filter::linear}) {
    for (const auto& [w, h] : sizes) {
      const auto cols = axisTaps(320, w, filter);
      const auto rows = axisTaps(200, h, filter);
      Scaler scaler(w, h, filter);
      const int pitch = w + 3;
      std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * h, 0x12345678U);
      // Twice: the second call keeps nothing either and must give the same pixels.
      for (int pass = 0; pass < 2; ++pass) {
        scaler.scale(f.picture, f.dac, out.data(), pitch * 4);
        for (int y = 0; y < h; ++y) {
          const Tap& r = rows[static_cast<std::size_t>(y)];
          for (int x = 0; x < w; ++x) {
            const Tap& c = cols[static_cast<std::size_t>(x)];
            const std::uint32_t top =
                mix(f.colour(c.first, r.first), f.colour(c.second, r.first), c.share);
            const std::uint32_t bottom =
                mix(f.colour(c.first, r.second), f.colour(c.second, r.second), c.share);
            ASSERT_EQ(out[static_cast<std::size_t>(y) * pitch + x], mix(top, bottom, r.share))
                << static_cast<int>(filter) << " " << w << "x" << h << " at " << x << "," << y;
          }
          for (int x = w; x < pitch; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y) * pitch + x], 0x12345678U);  // left alone
        }
      }
    }
  }
}

TEST(Scaler, KeepingTheLastPictureRedrawsOnlyTheRowsThatChanged) {
  Fixture f;
  for (const Filter filter : {Filter::sharp, Filter::nearest, Filter::linear}) {
    const int w = 960, h = 720;
    Scaler kept(w, h, filter);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    auto rows = kept.scale(f.picture, f.dac, out.data(), w * 4, true);  // nothing kept yet
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, h);
    rows = kept.scale(f.picture, f.dac, out.data(), w * 4, true);  // the same picture again
    EXPECT_TRUE(rows.empty());
    // One source row changes: only the destination rows that take it are drawn again, and the
    // result is the same as drawing everything.
    Fixture g = f;
    for (int x = 0; x < 320; ++x) g.picture[static_cast<std::size_t>(100 * 320 + x)] ^= 0x55;
    rows = kept.scale(g.picture, g.dac, out.data(), w * 4, true);
    int first = h, last = 0;
    const auto taps = axisTaps(200, h, filter);
    for (int y = 0; y < h; ++y) {
      const Tap& t = taps[static_cast<std::size_t>(y)];
      if (t.first == 100 || t.second == 100) {
        first = std::min(first, y);
        last = y + 1;
      }
    }
    EXPECT_EQ(rows.first, first);
    EXPECT_EQ(rows.last, last);
    Scaler fresh(w, h, filter);
    std::vector<std::uint32_t> whole(out.size());
    fresh.scale(g.picture, g.dac, whole.data(), w * 4);
    EXPECT_EQ(out, whole);
    // A change of colours redraws everything; so does a call that does not keep.
    g.dac[3] ^= 1;
    rows = kept.scale(g.picture, g.dac, out.data(), w * 4, true);
    EXPECT_EQ(rows.last - rows.first, h);
    rows = kept.scale(g.picture, g.dac, out.data(), w * 4, false);
    EXPECT_EQ(rows.last - rows.first, h);
  }
}

// Changes inside a row (a pixel at either edge, a stretch in the middle, a pixel in each of a few
// rows): the picture kept and redrawn where it changed is the picture drawn afresh, at sizes with
// every source column 1 to 9 times across and with uneven runs.
TEST(Scaler, KeepingTheLastPictureRedrawsPartsOfRowsAsAFreshDrawing) {
  struct Change {
    int y, x0, x1;
  };
  const std::vector<std::vector<Change>> steps = {
      {{0, 0, 1}},      {{199, 319, 320}},
      {{100, 13, 200}}, {{7, 8, 9}, {8, 300, 301}, {150, 7, 8}},
      {{50, 0, 320}},   {{60, 15, 17}, {61, 16, 18}}};
  const std::pair<int, int> sizes[] = {{640, 480},   {960, 720},   {1280, 960},
                                       {1600, 1000}, {320, 200},   {500, 333},
                                       {1067, 800},  {2240, 1400}, {2880, 2160}};
  for (const Filter filter : {Filter::sharp, Filter::nearest, Filter::linear}) {
    for (const auto& size : sizes) {
      const int w = size.first, h = size.second;
      Fixture f;
      // The same pictures as indices with their colours, and as a colour a pixel (as a picture
      // filter leaves them).
      Scaler kept(w, h, filter), keptRgb(w, h, filter);
      std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h), outRgb(out.size());
      auto rgb = std::make_unique<RgbPicture>();
      const auto scaleBoth = [&] {
        kept.scale(f.picture, f.dac, out.data(), w * 4, true);
        const Palette palette = paletteOf(f.dac);
        writeRgb(Picture{f.picture.data(), &palette, nullptr}, *rgb);
        keptRgb.scale(Picture{nullptr, nullptr, rgb.get()}, outRgb.data(), w * 4, true);
      };
      scaleBoth();
      for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const Change& c : steps[i])
          for (int x = c.x0; x < c.x1; ++x)
            f.picture[static_cast<std::size_t>(c.y * 320 + x)] ^= 0x5A;
        scaleBoth();
        Scaler fresh(w, h, filter);
        std::vector<std::uint32_t> whole(out.size());
        fresh.scale(f.picture, f.dac, whole.data(), w * 4);
        ASSERT_EQ(out, whole) << static_cast<int>(filter) << " " << w << "x" << h << " step " << i;
        ASSERT_EQ(outRgb, whole) << static_cast<int>(filter) << " " << w << "x" << h << " step "
                                 << i << ", colours";
      }
    }
  }
}

// Rows that something else drew over (an overlay) are drawn again in full when asked, even where
// the picture did not change, and along with what did change elsewhere.
TEST(Scaler, RowsDrawnOverAreDrawnAgainInFull) {
  for (const Filter filter : {Filter::sharp, Filter::nearest, Filter::linear}) {
    for (const auto& size : {std::pair{640, 480}, std::pair{1067, 800}}) {
      const int w = size.first, h = size.second;
      Fixture f;
      Scaler kept(w, h, filter);
      std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
      kept.scale(f.picture, f.dac, out.data(), w * 4, true);
      const Scaler::Rows over{h / 3, h / 3 + 41};
      for (int y = over.first; y < over.last; ++y)
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(y) * w, w, 0xFF00FF00U);
      f.picture[5] ^= 0x5A;  // and a change in the first row
      const Scaler::Rows rows = kept.scale(f.picture, f.dac, out.data(), w * 4, true, over);
      EXPECT_EQ(rows.first, 0);
      EXPECT_EQ(rows.last, over.last);
      Scaler fresh(w, h, filter);
      std::vector<std::uint32_t> whole(out.size());
      fresh.scale(f.picture, f.dac, whole.data(), w * 4);
      ASSERT_EQ(out, whole) << static_cast<int>(filter) << " " << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace present
