// The presentation pipeline: the colour table to RGB, picture filters told the record number,
// and scaling a filtered (RGB) picture exactly as the same colours in indexed form.
#include "host/present/pipeline.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/present/scaler.hpp"

namespace present {
namespace {

// Checks the pipeline and the scaler on a made-up picture whose every expected value can be worked
// out by hand. The view refers to the fixture's own arrays, so a fixture must outlive the pictures
// prepared from it. Colour bytes are taken modulo 64 to stay in the 6-bit range, and the extra 13
// per row keeps neighbouring rows different. The pipeline tests follow a picture from that view
// through optional filters; the scaler tests then feed the same colours in as indices or as RGB.
struct Fixture {
  std::array<std::uint8_t, display::kPictureBytes> picture{};
  std::array<std::uint8_t, display::kDacBytes> dac{};
  display::RetraceView view() const { return display::RetraceView{picture, dac, 0}; }
  Fixture() {
    for (std::size_t i = 0; i < picture.size(); ++i)
      picture[i] = static_cast<std::uint8_t>((i * 7 + i / 320 * 13) & 0xFF);
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>((i * 5) % 64);
  }
};

// Inverts every pixel's colour and notes the records it saw.
struct Invert final : PictureFilter {
  std::vector<std::uint32_t> records;
  void apply(std::uint32_t record, RgbPicture& p) override {
    records.push_back(record);
    // The complement also clears the top byte, so opaque alpha is put back by hand.
    for (std::uint32_t& c : p) c = 0xFF000000U | (~c & 0xFFFFFFU);
  }
};

// Paints pixel (0, 0) white.
struct Dot final : PictureFilter {
  // Ignores what was there before, which makes its place in the filter order visible.
  void apply(std::uint32_t, RgbPicture& p) override { p[0] = 0xFFFFFFFFU; }
};

TEST(Pipeline, WithoutFiltersThePictureStaysIndexedThroughTheExpandedColourTable) {
  const Fixture f;
  Pipeline pipeline;
  const Picture& p = pipeline.prepare(f.view(), 7);
  ASSERT_TRUE(p.indexed());
  // The same address, not just equal contents: without filters the indices are not copied.
  EXPECT_EQ(p.indices, f.picture.data());
  // 6-bit 0, 1, 32, 63 become 0, 4, 130, 255.
  for (const auto& [v, expanded] : {std::pair{0, 0}, {1, 4}, {32, 130}, {63, 255}})
    EXPECT_EQ(expand6(static_cast<std::uint8_t>(v)), expanded);
  for (int x : {0, 1, 319})
    for (int y : {0, 57, 199}) {
      const std::uint8_t i = f.picture[static_cast<std::size_t>(y * 320 + x)];
      // Packed as 0xAARRGGBB. For pixel (1, 0) the index is 7, so the colour comes from bytes 21
      // to 23 of the table: 41, 46 and 51 before expansion.
      const std::uint32_t expected = 0xFF000000U | (std::uint32_t{expand6(f.dac[3u * i])} << 16) |
                                     (std::uint32_t{expand6(f.dac[3u * i + 1])} << 8) |
                                     expand6(f.dac[3u * i + 2]);
      EXPECT_EQ(p.at(x, y), expected) << x << "," << y;
    }
}

TEST(Pipeline, FiltersAreToldTheRecordAndApplyInTheOrderAdded) {
  const Fixture f;
  Pipeline plain;
  std::array<std::uint8_t, display::kPictureBytes * 4> before{};
  writeRgba(plain.prepare(f.view(), 0), before);

  Pipeline pipeline;
  Invert invert;
  Dot dot;
  // The pipeline calls this very object, as its records show later, so it has to stay alive while
  // it is added.
  pipeline.addFilter(invert);
  pipeline.addFilter(dot);
  std::array<std::uint8_t, display::kPictureBytes * 4> after{};
  writeRgba(pipeline.prepare(f.view(), 41), after);
  writeRgba(pipeline.prepare(f.view(), 42), after);
  // One call per prepare(), each with the record that was passed in.
  EXPECT_EQ(invert.records, (std::vector<std::uint32_t>{41, 42}));
  // The dot comes after the inversion, so it stays white.
  EXPECT_EQ(after[0], 255);
  EXPECT_EQ(after[1], 255);
  EXPECT_EQ(after[2], 255);
  // Starts at byte 4 to skip the dot's pixel. Every fourth byte is alpha and stays 255.
  for (std::size_t i = 4; i < after.size(); ++i)
    ASSERT_EQ(after[i], i % 4 == 3 ? 255 : 255 - before[i]) << "byte " << i;
  // The show's picture is left as it was.
  EXPECT_EQ(f.picture, Fixture().picture);

  pipeline.removeFilter(invert);
  pipeline.removeFilter(dot);
  EXPECT_FALSE(pipeline.filtering());
  EXPECT_TRUE(pipeline.prepare(f.view(), 43).indexed());
}

// Paints pixel (0, 0) white at odd records only.
struct OddDot final : PictureFilter {
  void apply(std::uint32_t record, RgbPicture& p) override {
    if (record % 2 == 1) p[0] = 0xFFFFFFFFU;
  }
};

TEST(Pipeline, APictureTheFiltersLeaveAsItWasStaysIndexed) {
  Fixture f;
  // Were this pixel white already, the dot would change nothing and the odd record would stay
  // indexed too.
  f.picture[0] = 3;  // not white
  Pipeline pipeline;
  OddDot dot;
  pipeline.addFilter(dot);
  const Picture& even = pipeline.prepare(f.view(), 10);
  ASSERT_TRUE(even.indexed());
  EXPECT_EQ(even.indices, f.picture.data());
  const Picture& odd = pipeline.prepare(f.view(), 11);
  ASSERT_FALSE(odd.indexed());
  EXPECT_EQ(odd.at(0, 0), 0xFFFFFFFFU);
  // The pixel beside the dot keeps its table colour: index 7 here.
  EXPECT_EQ(odd.at(1, 0), paletteOf(f.dac)[f.picture[1]]);
}

TEST(Scaler, AnRgbPictureScalesAsTheSameColoursInIndexedForm) {
  const Fixture f;
  const Palette palette = paletteOf(f.dac);
  RgbPicture rgb{};
  const Picture indexed{f.picture.data(), &palette, nullptr};
  writeRgb(indexed, rgb);
  const Picture direct{nullptr, nullptr, &rgb};
  // 640x400 is an exact doubling; the other sizes have a fractional factor in at least one
  // direction.
  for (const present::Filter filter :
       {present::Filter::sharp, present::Filter::nearest, present::Filter::linear})
    for (const auto& [w, h] : {std::pair{640, 400}, {960, 720}, {333, 250}, {1000, 777}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      // A scaler for each form, so neither can reuse anything kept from the other's picture.
      Scaler a(w, h, filter), b(w, h, filter);
      std::vector<std::uint32_t> outA(static_cast<std::size_t>(w * h)), outB(outA.size());
      a.scale(indexed, outA.data(), w * 4);
      b.scale(direct, outB.data(), w * 4);
      ASSERT_EQ(outA, outB);
    }
}

TEST(Scaler, AnRgbPictureRedrawsOnlyTheRowsThatChanged) {
  const Fixture f;
  const Palette palette = paletteOf(f.dac);
  RgbPicture rgb{};
  writeRgb(Picture{f.picture.data(), &palette, nullptr}, rgb);
  Scaler s(640, 400, present::Filter::nearest);
  std::vector<std::uint32_t> out(640 * 400);
  const Picture p{nullptr, nullptr, &rgb};
  EXPECT_EQ(s.scale(p, out.data(), 640 * 4, true).first, 0);
  // Changed in place behind the same pointer, so the scaler has to notice the contents. The mask
  // flips the colour and leaves alpha alone.
  rgb[static_cast<std::size_t>(100 * 320 + 5)] ^= 0x00FFFFFFU;
  const Scaler::Rows rows = s.scale(p, out.data(), 640 * 4, true);
  // At twice the size, source row 100 covers output rows 200 and 201; last is one past the end.
  // Column 5 likewise starts at output column 10.
  EXPECT_EQ(rows.first, 200);
  EXPECT_EQ(rows.last, 202);
  EXPECT_EQ(out[static_cast<std::size_t>(200 * 640 + 10)],
            rgb[static_cast<std::size_t>(100 * 320 + 5)]);
  // Nothing changed since the previous call, so no row is redrawn.
  EXPECT_TRUE(s.scale(p, out.data(), 640 * 4, true).empty());
}

}  // namespace
}  // namespace present
