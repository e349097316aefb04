// Bitmap text and the wave scroller's strip, on small fixture fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "machine/machine.hpp"
#include "text/bitmap_text.hpp"
#include "text/title_card.hpp"
#include "text/wave_scroller.hpp"

namespace {

using Pixel = std::pair<int, int>;

// A font in which glyph g's row r has the bits of `rowOf(g, r)`.
assets::FontTable fontOf(std::uint8_t (*rowOf)(int g, int r)) {
  assets::FontTable f;
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 16; ++r) f.bytes[static_cast<std::size_t>(g * 16 + r)] = rowOf(g, r);
  return f;
}

std::set<Pixel> inked(const display::Vga& vga, std::uint8_t colour) {
  std::set<Pixel> out;
  for (int i = 0; i < 64000; ++i)
    if (vga.ScreenMemory.bytes[static_cast<std::size_t>(i)] == colour)
      out.insert({i % 320, i / 320});
  return out;
}

std::set<Pixel> box(int x0, int x1, int y0, int y1, int ystep = 1) {
  std::set<Pixel> out;
  for (int y = y0; y <= y1; y += ystep)
    for (int x = x0; x <= x1; ++x) out.insert({x, y});
  return out;
}

TEST(Glyphs, ClipPixelByPixelAndWrapCoordinates) {
  const auto solid = fontOf([](int, int) -> std::uint8_t { return 0xFF; });
  const struct {
    int x, y, rowStep;
    std::set<Pixel> want;
  } cases[] = {
      {315, 10, 1, box(315, 319, 10, 25)}, {10, 190, 1, box(10, 17, 190, 199)},
      {65530, 0, 1, box(0, 1, 0, 15)},  // -6: only columns 6 and 7, at x = 0 and 1
      {0, 65535, 1, box(0, 7, 0, 14)},  // -1: row 0 is dropped, rows 1..15 land on 0..14
      {40, 50, 0, box(40, 47, 50, 50)},    {40, 50, 2, box(40, 47, 50, 80, 2)},
  };
  for (const auto& c : cases) {
    auto vga = std::make_unique<display::Vga>();
    text::drawGlyph(*vga, solid, static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y),
                    'A', 5, static_cast<std::uint8_t>(c.rowStep));
    EXPECT_EQ(inked(*vga, 5), c.want) << c.x << "," << c.y << " step " << c.rowStep;
  }
}

TEST(Glyphs, RowStepZeroShowsTheUnionAndClearBitsNeverWrite) {
  // Glyph 'A': row r has only bit 7 - (r % 8) set.
  const auto diag =
      fontOf([](int, int r) -> std::uint8_t { return static_cast<std::uint8_t>(0x80 >> (r % 8)); });
  auto vga = std::make_unique<display::Vga>();
  vga->ScreenMemory.bytes.fill(9);
  text::drawGlyph(*vga, diag, 100, 20, 'A', 4, 0);
  EXPECT_EQ(inked(*vga, 4), box(100, 107, 20, 20));
  EXPECT_EQ(std::count(vga->ScreenMemory.bytes.begin(), vga->ScreenMemory.bytes.end(), 9),
            65536 - 8);
}

TEST(Strings, PlaceGlyphsTenApartAndEndOnTwoZeroBytes) {
  // Glyph g is a single pixel in column 0 of row g % 16, so each drawn glyph leaves one mark.
  const auto marks = fontOf([](int g, int r) -> std::uint8_t { return r == g % 16 ? 0x80 : 0; });
  const struct {
    std::vector<std::uint8_t> text;
    int x;
    std::set<Pixel> want;
  } cases[] = {
      {{'p', 'r', 'e', 's', 'e', 'n', 't', 's', 0, 0},
       21,
       {{21, 'p' % 16},
        {31, 'r' % 16},
        {41, 'e' % 16},
        {51, 's' % 16},
        {61, 'e' % 16},
        {71, 'n' % 16},
        {81, 't' % 16},
        {91, 's' % 16}}},
      {{65, 0, 66, 0, 0}, 0, {{0, 1}, {10, 0}, {20, 2}}},  // a lone zero draws glyph 0
      {{0, 0}, 50, {{50, 0}}},                             // the first glyph is always drawn
      {{'Z', '-', 'A'}, 100, {{100, 'Z' % 16}, {110, '-' % 16}, {120, 'A' % 16}}},  // no terminator
  };
  for (const auto& c : cases) {
    auto vga = std::make_unique<display::Vga>();
    vga->ScreenMemory.bytes.fill(0);
    text::drawString(*vga, marks, c.text, static_cast<std::uint16_t>(c.x), 0, 7, 1);
    EXPECT_EQ(inked(*vga, 7), c.want) << c.x;
  }
}

TEST(Strings, TheTitleNameSpansColumns100To207) {
  const auto solid = fontOf([](int, int) -> std::uint8_t { return 0xFF; });
  auto vga = std::make_unique<display::Vga>();
  text::drawString(*vga, solid, text::kTitleName, 100, 90, 1, 1);
  std::set<Pixel> want;
  for (int i = 0; i < 11; ++i) {
    const auto b = box(100 + 10 * i, 107 + 10 * i, 90, 105);
    want.insert(b.begin(), b.end());
  }
  EXPECT_EQ(inked(*vga, 1), want);
}

TEST(ScrollText, HoldsTheLinesAndTheirGaps) {
  const std::string t(text::kScrollText.begin(), text::kScrollText.begin() + 135);
  EXPECT_EQ(t.substr(0, 27), "It was made in 24 hours !!!");
  EXPECT_EQ(t.substr(27, 20), std::string(20, ' '));
  EXPECT_EQ(t.substr(47, 9), "Intro ...");
  EXPECT_EQ(t.substr(56, 19), std::string(19, ' '));
  EXPECT_EQ(t.substr(75, 3), "BIX");
  EXPECT_EQ(t.substr(78, 57), std::string(57, ' '));
  EXPECT_EQ(text::kScrollText[135], 0);
}

TEST(Strip, ShiftMovesOneRunAndKeepsTheLastTwoBytes) {
  state::ScrollStrip strip{};
  for (std::size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<std::uint8_t>(1 + i % 250);
  const state::ScrollStrip before = strip;
  text::shiftStripLeft(strip);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 318; ++c) {
      EXPECT_EQ(strip[static_cast<std::size_t>(r * 320 + c)],
                before[static_cast<std::size_t>(r * 320 + c + 2)]);
    }
    if (r < 15) {
      EXPECT_EQ(strip[static_cast<std::size_t>(r * 320 + 318)], 0) << r;
      EXPECT_EQ(strip[static_cast<std::size_t>(r * 320 + 319)], 0) << r;
    }
  }
  EXPECT_EQ(strip[5118], before[5118]);
  EXPECT_EQ(strip[5119], before[5119]);
}

struct ScrollerFixture : ::testing::Test {
  std::unique_ptr<machine::Machine> c = std::make_unique<machine::Machine>();
  void SetUp() override {
    // Glyph g: row r = g ^ r, so every glyph column pair is recognisable.
    for (int g = 0; g < 256; ++g)
      for (int r = 0; r < 16; ++r)
        c->FontTable.bytes[static_cast<std::size_t>(g * 16 + r)] =
            static_cast<std::uint8_t>(g ^ (r * 17));
    c->ScrollerState.scrollColour = 1;
  }
  // Strip columns 318 and 319 of row r as bits.
  int pairAt(int r) const {
    return (c->ScrollStrip[static_cast<std::size_t>(r * 320 + 318)] != 0 ? 2 : 0) |
           (c->ScrollStrip[static_cast<std::size_t>(r * 320 + 319)] != 0 ? 1 : 0);
  }
};

TEST_F(ScrollerFixture, RendersFourColumnPairsThenAGapAndRestartsAtTheZeroByte) {
  static const std::uint8_t text[] = {'A', 'B', 0};
  c->ScrollerState.scrollText = text;
  const auto expectPair = [&](std::uint8_t ch, int phase) {
    for (int r = 0; r < 16; ++r) {
      const int b = (ch ^ (r * 17)) & 0xFF;
      EXPECT_EQ(pairAt(r), ((b >> (6 - 2 * phase)) & 3))
          << ch << " phase " << phase << " row " << r;
    }
  };
  for (int phase = 0; phase < 4; ++phase) {
    text::shiftStripLeft(c->ScrollStrip);
    text::renderColumnPair(*c);
    expectPair('A', phase);
  }
  text::shiftStripLeft(c->ScrollStrip);
  const int row15Before = pairAt(15);
  text::renderColumnPair(*c);  // phase 4: nothing rendered
  for (int r = 0; r < 15; ++r) EXPECT_EQ(pairAt(r), 0);
  EXPECT_EQ(pairAt(15), row15Before);
  EXPECT_EQ(c->ScrollerState.scrollCharIndex, 1);
  EXPECT_EQ(c->ScrollerState.scrollPhase, 0);
  for (int i = 0; i < 5; ++i) {  // 'B'
    text::shiftStripLeft(c->ScrollStrip);
    text::renderColumnPair(*c);
  }
  EXPECT_EQ(c->ScrollerState.scrollCharIndex, 2);
  text::shiftStripLeft(c->ScrollStrip);
  text::renderColumnPair(*c);  // position 2 is the zero byte: 'A' again, no blank cell
  expectPair('A', 0);
  EXPECT_EQ(c->ScrollerState.scrollCharIndex, 0);
}

TEST_F(ScrollerFixture, StripColumnsLandThroughTheWaveWithWrap) {
  for (std::size_t i = 0; i < c->ScrollStrip.size(); ++i)
    c->ScrollStrip[i] = static_cast<std::uint8_t>(1 + i % 200);
  // Column 0 at entry 0; column 1 at an entry whose places run past 65535; every other column in
  // its own screen column.
  for (int col = 2; col < 320; ++col)
    c->WaveTable.bytes[static_cast<std::size_t>(2 * col)] = static_cast<std::uint8_t>(col);
  for (int col = 256; col < 320; ++col) {
    c->WaveTable.bytes[static_cast<std::size_t>(2 * col)] = static_cast<std::uint8_t>(col & 0xFF);
    c->WaveTable.bytes[static_cast<std::size_t>(2 * col + 1)] = 1;
  }
  const std::uint16_t high = 65535 - 320 - 5 * 640;
  c->WaveTable.bytes[2] = high & 0xFF;
  c->WaveTable.bytes[3] = high >> 8;
  text::drawStripThroughWave(*c);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(c->vga.ScreenMemory[static_cast<std::uint16_t>(320 + 640 * r)],
              c->ScrollStrip[static_cast<std::size_t>(r * 320)])
        << r;
  }
  // Column 1's rows from the 6th on wrap to the start of the area (later columns may cover
  // column 0's places there, so look at one that no other column reaches).
  const auto o5 = static_cast<std::uint16_t>(high + 320 + 5 * 640);
  EXPECT_EQ(o5, 65535);
  EXPECT_EQ(c->vga.ScreenMemory[o5], c->ScrollStrip[5 * 320 + 1]);
}

TEST_F(ScrollerFixture, RunsItsStepsAndClearsTheScreenOnce) {
  c->ScrollerState.scrollText = text::kScrollText;
  c->ScrollerState.scrollFramesLeft = 600;
  c->vga.ScreenMemory.bytes.fill(0x33);
  struct Host : display::RetraceHost {
    int retraces = 0;
    void retraceStarts(const display::RetraceView&) override { ++retraces; }
    void closingDelayStarts(const display::RetraceView&) override {}
  } host;
  c->vga.attach(&host);
  text::WaveScroller(*c);
  EXPECT_EQ(host.retraces, 600);
  EXPECT_EQ(c->ScrollerState.scrollFramesLeft, 0);
  EXPECT_EQ(c->ScrollerState.scrollPhase, 0);
  EXPECT_EQ(c->ScrollerState.scrollCharIndex, 120);
  EXPECT_EQ(c->vga.ScreenMemory[64000], 0x33);  // the clear leaves the invisible tail
}

}  // namespace
