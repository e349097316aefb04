// The display adapter model, the buffers and copies, the palette transfer, pixels and lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "display/buffers.hpp"
#include "display/pixels.hpp"
#include "display/vga.hpp"

namespace {

using display::Rgb;

// Keeps the index carried by each retrace view in arrival order, so a test can check how many
// starts were handed over, and in what order, with one vector comparison.
class CountingHost final : public display::RetraceHost {
 public:
  void retraceStarts(const display::RetraceView& v) override { indices.push_back(v.retraceIndex); }
  void closingDelayStarts(const display::RetraceView&) override { ++closings; }
  std::vector<std::uint32_t> indices;
  int closings = 0;
};

// The memory is first filled with 0xAB, so the zeros found afterwards must come from the mode
// switch. The check covers the whole area, including the bytes behind the visible 64000.
TEST(Vga, ModeSwitchClearsMemoryAndLoadsTheDefaultTable) {
  auto vga = std::make_unique<display::Vga>();
  vga->ScreenMemory.bytes.fill(0xAB);
  vga->setMode13h();
  EXPECT_TRUE(std::all_of(vga->ScreenMemory.bytes.begin(), vga->ScreenMemory.bytes.end(),
                          [](std::uint8_t b) { return b == 0; }));
  // Samples from each part of the table: the sixteen basic colours, the grey ramp from 16 to 31,
  // the colour wheels from 32 on, and the black entries at the end. Entry 6 is brown, with green
  // at 21 instead of 42, so a table built purely from the colour bits would fail here.
  const struct {
    int entry;
    Rgb rgb;
  } cases[] = {{0, {0, 0, 0}},     {1, {0, 0, 42}},    {2, {0, 42, 0}},    {6, {42, 21, 0}},
               {7, {42, 42, 42}},  {8, {21, 21, 21}},  {15, {63, 63, 63}}, {16, {0, 0, 0}},
               {23, {24, 24, 24}}, {31, {63, 63, 63}}, {32, {0, 0, 63}},   {40, {63, 0, 0}},
               {44, {63, 63, 0}},  {48, {0, 63, 0}},   {52, {0, 63, 63}},  {55, {0, 16, 63}},
               {56, {31, 31, 63}}, {104, {0, 0, 28}},  {176, {0, 0, 16}},  {247, {11, 12, 16}},
               {248, {0, 0, 0}},   {255, {0, 0, 0}}};
  for (const auto& c : cases)
    EXPECT_EQ(vga->dacEntry(static_cast<std::uint8_t>(c.entry)), c.rgb) << c.entry;
  // Every component is a 6-bit value.
  EXPECT_TRUE(
      std::all_of(vga->dac().begin(), vga->dac().end(), [](std::uint8_t v) { return v < 64; }));
}

// Three colours written from entry 255 land in 255, 0 and 1, and the write index ends at 2. Only
// the low six bits of a component survive: 0xFF becomes 63, 64 becomes 0 and 65 becomes 1.
TEST(Vga, DacRunsWrapFromEntry255ToEntry0AndKeepSixBits) {
  display::Vga vga;
  const Rgb run[3] = {{1, 2, 3}, {4, 5, 6}, {0xFF, 64, 65}};
  vga.setDacEntries(255, run);
  EXPECT_EQ(vga.dacEntry(255), (Rgb{1, 2, 3}));
  EXPECT_EQ(vga.dacEntry(0), (Rgb{4, 5, 6}));
  EXPECT_EQ(vga.dacEntry(1), (Rgb{63, 0, 1}));
  EXPECT_EQ(vga.dacWriteIndex(), 2);
}

TEST(Vga, EachWaitObservesExactlyOneRetraceStart) {
  display::Vga vga;
  CountingHost host;
  vga.attach(&host);
  vga.waitNextRetrace();
  vga.waitNextRetrace();
  vga.waitRetraceActive();  // the work after a start outlasts the pulse: this one waits too
  // Indices count from zero, so three starts give 0, 1 and 2 while the counter stands at 3.
  EXPECT_EQ(host.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(vga.retraceCount(), 3U);
  EXPECT_FALSE(vga.inRetrace());
}

// Being placed in a retrace is not reported to the host and uses up no index. That is why the
// first start seen after the edge wait still carries index 0.
TEST(Vga, InsideARetraceTheLevelWaitReturnsAtOnceAndTheEdgeWaitTakesTheNextOne) {
  display::Vga vga;
  CountingHost host;
  vga.attach(&host);
  vga.placeInRetrace();
  vga.waitRetraceActive();
  vga.waitRetraceActive();  // two calls within the same retrace both return at once
  EXPECT_TRUE(host.indices.empty());
  vga.waitNextRetrace();  // lets the pulse end, then waits for the following start
  EXPECT_EQ(host.indices, (std::vector<std::uint32_t>{0}));
}

TEST(Vga, ClearScreenLeavesTheInvisibleTailAndTheDac) {
  display::Vga vga;
  vga.setMode13h();
  // The fill must follow the mode switch, which would otherwise wipe the sevens that mark the
  // tail. The picture takes 320 * 200 = 64000 bytes, leaving 1536 of the 65536 that clearScreen
  // must not touch.
  vga.ScreenMemory.bytes.fill(7);
  vga.clearScreen();
  EXPECT_TRUE(std::all_of(vga.ScreenMemory.bytes.begin(), vga.ScreenMemory.bytes.begin() + 64000,
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(vga.ScreenMemory.bytes.begin() + 64000, vga.ScreenMemory.bytes.end(),
                          [](std::uint8_t b) { return b == 7; }));
  EXPECT_EQ(vga.dacEntry(1), (Rgb{0, 0, 42}));
}

TEST(Buffers, PictureCopyShiftsBy201AndLeavesTheFirst201Bytes) {
  auto work = std::make_unique<display::Area64k>();
  work->bytes.fill(0xEE);
  display::StoredPicture cloud{};
  // Neighbouring bytes differ by 7 modulo 256, so a copy displaced by one position would show up
  // in the comparisons below.
  for (std::size_t i = 0; i < cloud.size(); ++i) cloud[i] = static_cast<std::uint8_t>(i * 7 + 3);
  display::copyPictureToWork(cloud, *work);
  for (int i = 0; i <= 200; ++i) EXPECT_EQ(work->bytes[static_cast<std::size_t>(i)], 0xEE);
  EXPECT_EQ(work->bytes[201], cloud[0]);
  EXPECT_EQ(work->bytes[63999], cloud[63798]);
  // The copy runs on beyond the visible 64000 bytes: source byte i goes to i + 201, so the last
  // one, 63999, lands at 64200 and 64201 keeps its filler.
  EXPECT_EQ(work->bytes[64000], cloud[63799]);
  EXPECT_EQ(work->bytes[64200], cloud[63999]);
  EXPECT_EQ(work->bytes[64201], 0xEE);
}

// Both copies take the source first and the destination second. Byte 64000 is the first one past
// the picture, and its old value must survive in each direction.
TEST(Buffers, ScreenAndWorkCopiesMoveOnlyTheVisiblePicture) {
  auto a = std::make_unique<display::Area64k>();
  auto b = std::make_unique<display::Area64k>();
  for (std::size_t i = 0; i < a->bytes.size(); ++i) a->bytes[i] = static_cast<std::uint8_t>(i);
  b->bytes.fill(9);
  display::copyWorkToScreen(*a, *b);
  EXPECT_TRUE(std::equal(a->bytes.begin(), a->bytes.begin() + 64000, b->bytes.begin()));
  EXPECT_EQ(b->bytes[64000], 9);
  b->bytes.fill(5);
  display::copyScreenToWork(*b, *a);
  EXPECT_EQ(a->bytes[63999], 5);
  // 64000 is 250 * 256, so the pattern value expected here is 0, distinct from the 5 a copy that
  // ran too far would leave.
  EXPECT_EQ(a->bytes[64000], static_cast<std::uint8_t>(64000));
}

TEST(Buffers, FireRampAndTheUploadOf255Entries) {
  display::PaletteBuffer p{};
  display::buildFirePalette(p);
  // The ramp has four stretches of 64 entries: red rises, green joins it, green falls, red falls.
  // Entry 100 has green 100 - 64 = 36, and entry 200 has red 255 - 200 = 55. The cases sit on both
  // sides of each seam, where neighbouring entries hold the same colour.
  const struct {
    int entry;
    Rgb rgb;
  } cases[] = {{0, {0, 0, 0}},     {1, {1, 0, 0}},     {63, {63, 0, 0}},   {64, {63, 0, 0}},
               {100, {63, 36, 0}}, {127, {63, 63, 0}}, {128, {63, 63, 0}}, {191, {63, 0, 0}},
               {192, {63, 0, 0}},  {200, {55, 0, 0}},  {255, {0, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(p[static_cast<std::size_t>(c.entry)], c.rgb) << c.entry;

  display::Vga vga;
  // Entry 255 gets different colours in the adapter and in the buffer, so the test can tell that
  // the upload stops after entry 254.
  vga.setDacEntry(255, {1, 2, 3});
  p[255] = {40, 41, 42};
  display::uploadPaletteBuffer(p, vga);
  EXPECT_EQ(vga.dacEntry(255), (Rgb{1, 2, 3}));
  EXPECT_EQ(vga.dacEntry(254), p[254]);
  EXPECT_EQ(vga.dacEntry(0), p[0]);
}

// A negative coordinate turns into a large 16-bit value, -1 into 65535 and -32768 into 32768, so
// an upper bound alone rejects it. Accepted pixels go to y * 320 + x: (5, 3) gives 965.
TEST(Pixels, ClippedWritesTreatCoordinatesAsUnsigned) {
  const struct {
    int x, y;
    int offset;  // -1: nothing written
  } cases[] = {{319, 199, 63999}, {0, 0, 0},   {320, 0, -1}, {0, 200, -1},
               {-1, 0, -1},       {0, -1, -1}, {5, 3, 965},  {-32768, 5, -1}};
  for (const auto& c : cases) {
    // A fresh area for every case keeps the count limited to that case's single write.
    auto area = std::make_unique<display::Area64k>();
    display::putPixel(*area, static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y), 9);
    const auto written = std::count(area->bytes.begin(), area->bytes.end(), 9);
    if (c.offset < 0) {
      EXPECT_EQ(written, 0) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(written, 1);
      EXPECT_EQ(area->bytes[static_cast<std::size_t>(c.offset)], 9) << c.x << "," << c.y;
    }
  }
}

using Pixel = std::pair<int, int>;

// Turns every non-zero byte of the visible picture back into its (x, y). The area must have been
// zero before drawing, and bytes from 64000 on are not looked at.
std::set<Pixel> linePixels(const display::Area64k& area) {
  std::set<Pixel> out;
  for (int i = 0; i < 64000; ++i)
    if (area.bytes[static_cast<std::size_t>(i)] != 0) out.insert({i % 320, i / 320});
  return out;
}

TEST(Lines, PixelsAndEndpointExchange) {
  const struct {
    int x1, y1, x2, y2;
    std::vector<Pixel> pixels;
    // A line given from right to left is drawn from its left end, and the exchanged endpoints stay
    // in the state: (4, 2) to (0, 0) leaves (0, 0) to (4, 2). The vertical line from (5, 5) up to
    // (5, 0) keeps its fields as they were.
    int ex1, ey1, ex2, ey2;  // endpoint fields afterwards
  } cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}, 0, 0, 4, 2},
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}, 0, 0, 5, 2},
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}, 0, 0, 2, 4},
      {0, 5, 5, 3, {{0, 5}, {1, 5}, {2, 4}, {3, 4}, {4, 3}, {5, 3}}, 0, 5, 5, 3},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}, 0, 0, 4, 2},
      {9, 4, 2, 4, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}, 2, 4, 9, 4},
      {5, 5, 5, 0, {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}}, 5, 5, 5, 0},
      {7, 7, 7, 7, {{7, 7}}, 7, 7, 7, 7},
  };
  for (const auto& c : cases) {
    state::ShowState s;
    s.lineX1 = static_cast<std::int16_t>(c.x1);
    s.lineY1 = static_cast<std::int16_t>(c.y1);
    s.lineX2 = static_cast<std::int16_t>(c.x2);
    s.lineY2 = static_cast<std::int16_t>(c.y2);
    s.lineColour = 2;
    auto area = std::make_unique<display::Area64k>();
    display::drawLine(s, *area);
    EXPECT_EQ(linePixels(*area), std::set<Pixel>(c.pixels.begin(), c.pixels.end()))
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    EXPECT_EQ((std::vector<int>{s.lineX1, s.lineY1, s.lineX2, s.lineY2}),
              (std::vector<int>{c.ex1, c.ey1, c.ex2, c.ey2}));
    // Counts over the whole 64 KiB, which also catches a wrong colour or a stray write behind the
    // picture; the pixel set above would miss both.
    EXPECT_EQ(std::count(area->bytes.begin(), area->bytes.end(), 2),
              static_cast<long>(c.pixels.size()));
  }
}

// Both ends are drawn, so a span of 140 in each direction gives 141 pixels, one per column and
// row.
TEST(Lines, TheShowsDiagonalHas141Pixels) {
  state::ShowState s;
  s.lineX1 = 20;
  s.lineY1 = 30;
  s.lineX2 = 160;
  s.lineY2 = 170;
  s.lineColour = 2;
  auto area = std::make_unique<display::Area64k>();
  display::drawLine(s, *area);
  std::set<Pixel> want;
  for (int i = 0; i <= 140; ++i) want.insert({20 + i, 30 + i});
  EXPECT_EQ(linePixels(*area), want);
}

// No colour is set here, so the counts of 1 rely on the default line colour of a fresh state. Row
// 205 is the first to wrap: 205 * 320 = 65600, which is 64 past the end.
TEST(Lines, EndpointsOffThePictureWrapInsideTheArea) {
  state::ShowState s;
  s.lineX1 = 0;
  s.lineY1 = 190;
  s.lineX2 = 0;
  s.lineY2 = 32000;  // a vertical walk far past the end: every write wraps inside 64 KiB
  auto area = std::make_unique<display::Area64k>();
  display::drawLine(s, *area);
  EXPECT_GT(std::count(area->bytes.begin(), area->bytes.end(), 1), 0);
  s = state::ShowState{};
  s.lineX1 = -300;
  s.lineY1 = -10;
  s.lineX2 = 700;
  s.lineY2 = 500;
  // The area still holds the first line, so the second one has to raise this count to prove that
  // it drew something.
  const auto before = std::count(area->bytes.begin(), area->bytes.end(), 1);
  display::drawLine(s, *area);  // must not write outside the area (the sanitizers watch this)
  EXPECT_GT(std::count(area->bytes.begin(), area->bytes.end(), 1), before);
}

}  // namespace
