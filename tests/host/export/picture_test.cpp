// The export's picture arithmetic: the BT.709 colour table, the Y'CbCr 4:2:0 planes filled from
// a table per picture, and the progress line's text.
#include "host/export/picture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/export/progress.hpp"

namespace {

using exporter::YuvEntry;

// One test picture: 320x200 colour indices and a 256-entry table of three bytes each, red, green,
// blue. Both start at zero, so an entry that set() never touches stays black.
struct View {
  std::array<std::uint8_t, display::kPictureBytes> picture{};
  std::array<std::uint8_t, display::kDacBytes> dac{};
  display::RetraceView view() const { return {picture, dac, 0}; }
  void set(int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    dac[3 * std::size_t(entry)] = r;
    dac[3 * std::size_t(entry) + 1] = g;
    dac[3 * std::size_t(entry) + 2] = b;
  }
};

// Takes a value in 256ths to the nearest whole by adding a half before the shift: 26240 is 102.5,
// and (26240 + 128) >> 8 gives 103, while 26239 still gives 102.
int rounded(std::int32_t v256) {
  return (v256 + 128) >> 8;
}

TEST(YuvTable, GivesTheBt709LimitedRangeValuesOfTheTextbookColours) {
  struct Case {
    const char* name;
    std::uint8_t r, g, b;
    int y, cb, cr;
  };
  const Case cases[] = {
      {"black", 0, 0, 0, 16, 128, 128},       {"white", 63, 63, 63, 235, 128, 128},
      {"red", 63, 0, 0, 63, 102, 240},        {"green", 0, 63, 0, 173, 42, 26},
      {"blue", 0, 0, 63, 32, 240, 118},       {"yellow", 63, 63, 0, 219, 16, 138},
      {"cyan", 0, 63, 63, 188, 154, 16},      {"magenta", 63, 0, 63, 78, 214, 230},
      {"grey 32", 32, 32, 32, 128, 128, 128},
  };
  View v;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    v.set(int(i), cases[i].r, cases[i].g, cases[i].b);
  // Each case sits at the table entry of its own index, so entry i is compared with case i. Luma
  // comes out whole, chroma in 256ths.
  const auto table = exporter::yuvTable(v.dac);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(table[i].y, cases[i].y);
    EXPECT_EQ(rounded(table[i].cb256), cases[i].cb);
    EXPECT_EQ(rounded(table[i].cr256), cases[i].cr);
  }
}

TEST(YuvTable, ReadsOnlyTheSixBitsOfEachDacValue) {
  View a, b;
  // The multipliers 7 and 13 are odd, so each channel runs through all 64 values; b differs from a
  // in the top two bits alone, with another pattern for each channel.
  for (int i = 0; i < 256; ++i) {
    a.set(i, std::uint8_t(i & 63), std::uint8_t((i * 7) & 63), std::uint8_t((i * 13) & 63));
    b.set(i, std::uint8_t((i & 63) | 0xC0), std::uint8_t(((i * 7) & 63) | 0x40),
          std::uint8_t(((i * 13) & 63) | 0x80));
  }
  const auto ta = exporter::yuvTable(a.dac);
  const auto tb = exporter::yuvTable(b.dac);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(ta[i].y, tb[i].y) << i;
    EXPECT_EQ(ta[i].cb256, tb[i].cb256) << i;
    EXPECT_EQ(ta[i].cr256, tb[i].cr256) << i;
  }
}

// The members' order matters: they are initialised as declared, so w and h must come before the
// planes sized from them, and cb before cr, which copies its size.
struct Planes {
  int w, h;
  std::vector<std::uint8_t> y, cb, cr;
  explicit Planes(exporter::PictureSize s)
      : w(s.width),
        h(s.height),
        y(std::size_t(w) * h),
        cb(std::size_t(w / 2) * (h / 2)),
        cr(cb.size()) {}
  // The strides equal the plane widths, so rows lie without gaps and a sample is found at row *
  // width + column.
  void fill(const exporter::Yuv420Converter& c, const View& v) {
    c.convert(v.view(), y.data(), w, cb.data(), w / 2, cr.data(), w / 2);
  }
};

// Every sample of every plane against its definition: luma of the source pixel under the output
// pixel, chroma the mean of the four output pixels under the sample, rounded once.
TEST(Yuv420Converter, FillsEverySampleFromTheColourTableAtEveryScale) {
  std::mt19937 random(5);
  View v;
  for (auto& p : v.picture) p = std::uint8_t(random());
  for (auto& d : v.dac) d = std::uint8_t(random() & 63);
  const auto table = exporter::yuvTable(v.dac);
  // At odd scales some chroma samples straddle two source columns; at scale 2 each lies within
  // one.
  for (int scale : {1, 2, 3, 5}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const exporter::Yuv420Converter converter(scale);
    Planes planes(converter.size());
    ASSERT_EQ(planes.w, 320 * scale);
    ASSERT_EQ(planes.h, 240 * scale);
    planes.fill(converter, v);
    // The expected table entry. Rows stretch 200 to 240 * scale: at scale 1, output rows 0 to 5
    // show source rows 0, 0, 1, 2, 3, 4.
    auto source = [&](int x, int y) {
      return table[v.picture[std::size_t(y * 200 / planes.h) * 320 + std::size_t(x / scale)]];
    };
    // Shared by the luma and chroma loops, so one broken scale reports five samples at most.
    int bad = 0;
    for (int y = 0; y < planes.h && bad < 5; ++y)
      for (int x = 0; x < planes.w && bad < 5; ++x)
        if (planes.y[std::size_t(y) * planes.w + x] != source(x, y).y) {
          ADD_FAILURE() << "luma at " << x << "," << y;
          ++bad;
        }
    for (int cy = 0; cy < planes.h / 2 && bad < 5; ++cy) {
      for (int cx = 0; cx < planes.w / 2 && bad < 5; ++cx) {
        std::int32_t cb = 0, cr = 0;
        // k walks the 2x2 block: k % 2 is the column, k / 2 the row.
        for (int k = 0; k < 4; ++k) {
          cb += source(2 * cx + k % 2, 2 * cy + k / 2).cb256;
          cr += source(2 * cx + k % 2, 2 * cy + k / 2).cr256;
        }
        const std::size_t at = std::size_t(cy) * (planes.w / 2) + cx;
        // The sum of four values in 256ths is in 1024ths, so 512 is the half. Rounding each value
        // first would differ: 100.5, 100.5, 100 and 100 average 100.25 and give 100, but rounded
        // beforehand they would give 101.
        if (planes.cb[at] != (cb + 512) >> 10 || planes.cr[at] != (cr + 512) >> 10) {
          ADD_FAILURE() << "chroma at " << cx << "," << cy;
          ++bad;
        }
      }
    }
  }
}

// A red field with a blue one to its right, the edge after source column `edge`: only the chroma
// samples that cover the edge's two output pixels mix the colours, nothing further away.
TEST(Yuv420Converter, KeepsColourWithinTheOutputPixelsBesideAnEdge) {
  struct Case {
    int scale;
    int edge;        // first blue source column
    int firstMixed;  // chroma columns that cover both colours, -1 for none
  };
  // A sample is mixed only where edge * scale is odd: 5 * 3 = 15 falls inside chroma column 7,
  // which covers output columns 14 and 15, while 2 * 7 = 14 falls between columns 6 and 7.
  const Case cases[] = {{5, 160, -1}, {5, 1, 2}, {5, 3, 7}, {2, 7, -1}, {3, 1, 1}, {1, 8, -1}};
  View v;
  v.set(1, 63, 0, 0);
  v.set(2, 0, 0, 63);
  const auto table = exporter::yuvTable(v.dac);
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + ", edge " + std::to_string(c.edge));
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) v.picture[std::size_t(y) * 320 + x] = x < c.edge ? 1 : 2;
    const exporter::Yuv420Converter converter(c.scale);
    Planes planes(converter.size());
    planes.fill(converter, v);
    const int redCb = rounded(table[1].cb256);
    const int blueCb = rounded(table[2].cb256);
    // All picture rows are alike, so every seventh chroma row is enough.
    for (int cy = 0; cy < planes.h / 2; cy += 7) {
      for (int cx = 0; cx < planes.w / 2; ++cx) {
        const int cb = planes.cb[std::size_t(cy) * (planes.w / 2) + cx];
        const int edgeOutput = c.edge * c.scale;  // first blue output column
        if (cx == c.firstMixed) {
          EXPECT_NE(cb, redCb) << cx;
          // Both output columns under the sample lie left of the edge.
          EXPECT_NE(cb, blueCb) << cx;
        } else if (2 * cx + 1 < edgeOutput) {
          EXPECT_EQ(cb, redCb) << cx;
        } else {
          EXPECT_EQ(cb, blueCb) << cx;
        }
      }
    }
  }
}

TEST(ScaleToRgb, MakesEachSourcePixelABlockFiveWideAndSixHighAtScaleFive) {
  View v;
  // The i / 320 term makes the index step from row to row 193 instead of 192, modulo 256. With 192
  // the rows would repeat every four; with 193 no index comes twice in a column, so a wrong row
  // shows.
  for (int i = 0; i < 64000; ++i) v.picture[std::size_t(i)] = std::uint8_t(i * 31 + i / 320);
  // Red holds the index's low six bits and blue its high six, so the two together identify the
  // index.
  for (int i = 0; i < 256; ++i)
    v.set(i, std::uint8_t(i & 63), std::uint8_t(63 - (i & 63)), std::uint8_t(i >> 2));
  std::vector<std::uint8_t> rgb(1600 * 1200 * 3);
  exporter::scaleToRgb(v.view(), 5, rgb);
  for (int y = 0; y < 1200; y += 1) {
    // A step of 3 still meets every five-wide block, and over 15 columns reaches each offset
    // within a block.
    for (int x = 0; x < 1600; x += 3) {
      const std::uint8_t index = v.picture[std::size_t(y / 6) * 320 + std::size_t(x / 5)];
      const std::uint8_t* p = &rgb[(std::size_t(y) * 1600 + x) * 3];
      const std::uint8_t r = v.dac[3 * index];
      // Six bits widen to eight by repeating the top two: 63 becomes 255, 32 becomes 130.
      ASSERT_EQ(p[0], std::uint8_t((r << 2) | (r >> 4))) << x << "," << y;
      ASSERT_EQ(p[2], std::uint8_t((v.dac[3 * index + 2] << 2) | (v.dac[3 * index + 2] >> 4)));
    }
  }
}

TEST(ProgressLine, SaysFramesPercentRateAndTimeLeft) {
  struct Case {
    std::uint32_t done, total;
    double seconds;
    const char* expected;
  };
  // With nothing done there is no rate to divide by, hence the "?". In the third case 9900 frames
  // remain at 100 a second: 99 seconds, or 1:39. In the last, 476.6 a second rounds to 477.
  const Case cases[] = {
      {0, 4766, 0.0, "x: frame 0 of 4766 (0%), 0 a second, ? left"},
      {1000, 4000, 2.0, "x: frame 1000 of 4000 (25%), 500 a second, 0:06 left"},
      {100, 10000, 1.0, "x: frame 100 of 10000 (1%), 100 a second, 1:39 left"},
      {4766, 4766, 10.0, "x: frame 4766 of 4766 (100%), 477 a second, 0:00 left"},
  };
  for (const Case& c : cases) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(c.seconds));
    EXPECT_EQ(exporter::ProgressLine::format("x", c.done, c.total, elapsed), c.expected);
  }
}

TEST(ProgressLine, WritesNothingWhenNotOnATerminal) {
  for (bool enabled : {false, true}) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
      // The inner scope destroys the line before the size is read, so anything written on
      // destruction counts too.
      exporter::ProgressLine line("x", 10, enabled, out);
      line.update(5);  // the first update is shown at once
    }
    // The file starts empty, so the position after writing is the number of bytes written.
    const long size = std::ftell(out);
    std::fclose(out);
    if (enabled)
      EXPECT_GT(size, 0);
    else
      EXPECT_EQ(size, 0);
  }
}

}  // namespace
