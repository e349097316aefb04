// The scenes' own steps, driven directly on a fresh show state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "display/buffers.hpp"
#include "display/pixels.hpp"
#include "machine/machine.hpp"
#include "numbers/nearest.hpp"
#include "scenes/dot_grid.hpp"
#include "scenes/orbit_feedback.hpp"
#include "scenes/palette_cycle.hpp"
#include "scenes/point_light.hpp"

namespace {

using display::Rgb;
using state::Vertex;

// Each call makes a new machine on the heap, so no test sees the state or buffers another one
// left.
std::unique_ptr<machine::Machine> freshShow() {
  return std::make_unique<machine::Machine>();
}

TEST(OrbitBlocks, FirstFramePlacesTheBlocksFromTheirSourceWindows) {
  auto c = freshShow();
  // The step 31 is odd, so the low byte repeats only every 256 bytes. A copy that starts one byte
  // off, or one row off (320 bytes), reads different values and fails.
  for (std::size_t i = 0; i < c->CloudPicture.size(); ++i)
    c->CloudPicture[i] = static_cast<std::uint8_t>(i * 31 + 7);
  c->ShowState.radiusX = 70;
  c->ShowState.radiusY = 50;
  const struct {
    std::int16_t angle, cx, cy;
    std::uint16_t base;
    // The offsets fit radiusX * sin(angle) and radiusY * cos(angle) in degrees, rounded. At 80: 70
    // * 0.985 = 69, so 150 + 69 = 219; 50 * 0.174 = 9, so 90 + 9 = 99.
    int wantX, wantY;
  } blocks[] = {{0, 160, 100, 10200, 160, 150},
                {80, 150, 90, 20200, 219, 99},
                {170, 170, 120, 20200, 182, 71}};
  for (const auto& b : blocks) {
    scenes::copyOrbitBlock(*c, b.angle, b.cx, b.cy, b.base, 500);
    EXPECT_EQ(b.cx + c->ShowState.posX, b.wantX) << b.angle;
    EXPECT_EQ(b.cy + c->ShowState.posY, b.wantY) << b.angle;
    // The source window starts at base + 500, and both sides advance 320 bytes a row, so the block
    // is copied 32 by 32 without scaling.
    for (int j = 0; j < 32; ++j)
      for (int k = 0; k < 32; ++k)
        ASSERT_EQ(c->WorkBuffer.bytes[static_cast<std::size_t>((b.wantY + j) * 320 + b.wantX + k)],
                  c->CloudPicture[static_cast<std::size_t>(b.base + 500 + 320 * j + k)]);
  }
}

// The block's corner is (170, 120 + 50) = (170, 170), so it covers rows 170 to 201. Rows 200 and
// 201 lie past the 64000 bytes of a 320 by 200 picture, and the work buffer has to take them.
TEST(OrbitBlocks, BlockThreeAtAFullTurnReachesPastThePicture) {
  auto c = freshShow();
  c->CloudPicture.fill(77);
  c->ShowState.radiusX = 70;
  c->ShowState.radiusY = 50;
  scenes::copyOrbitBlock(*c, 360, 170, 120, 20200, 481);
  EXPECT_EQ(c->ShowState.posX, 0);
  EXPECT_EQ(c->ShowState.posY, 50);
  EXPECT_EQ(c->WorkBuffer.bytes[170 * 320 + 170], 77);
  EXPECT_EQ(c->WorkBuffer.bytes[201 * 320 + 201], 77);  // row 201: offsets up to 64521
  EXPECT_EQ(c->WorkBuffer.bytes[64521], 77);
  // The byte after the block's last one, 201 * 320 + 201 = 64521, must still hold its initial 0.
  EXPECT_EQ(c->WorkBuffer.bytes[64522], 0);
}

TEST(PaletteRotation, MovesEveryEntryUpOneAndWrapsTheLast) {
  display::PaletteBuffer fire{};
  display::buildFirePalette(fire);
  display::PaletteBuffer p = fire;
  scenes::rotatePaletteBuffer(p);
  EXPECT_EQ(p[0], (Rgb{0, 0, 0}));  // the old entry 255
  EXPECT_EQ(p[1], (Rgb{0, 0, 0}));  // the old entry 0
  EXPECT_EQ(p[2], (Rgb{1, 0, 0}));
  for (int i = 1; i < 256; ++i)
    ASSERT_EQ(p[static_cast<std::size_t>(i)], fire[static_cast<std::size_t>(i - 1)]);
  // One rotation has been done already, so 255 more make 256, a full cycle that restores the
  // palette.
  for (int k = 1; k < 256; ++k) scenes::rotatePaletteBuffer(p);
  EXPECT_EQ(p, fire);
  // 500 = 256 + 244, so entry i now holds the old entry i - 244, which modulo 256 is i + 12.
  for (int k = 0; k < 500; ++k) scenes::rotatePaletteBuffer(p);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(p[static_cast<std::size_t>(i)], fire[static_cast<std::size_t>((i + 12) % 256)]);
  EXPECT_EQ(p[0], (Rgb{12, 0, 0}));
}

// Gives each test a filled grid that is selected as the current vertex list. rotated() and dots()
// work as a pair: the first leaves the whole rotated list in the machine, the second plots
// whatever list was left there last.
struct GridFixture : ::testing::Test {
  std::unique_ptr<machine::Machine> c = freshShow();
  void SetUp() override {
    scenes::fillGridVertices(c->GridVertices);
    c->ShowState.currentVertexList = state::VertexListId::gridVertices;
    c->ShowState.projDistance = 600;
  }
  // Rotates the whole list, not just the vertex asked for, and leaves the three angles set.
  // Callers rely on that when they call dots() next.
  Vertex rotated(int angleX, int angleY, int angleZ, int index) {
    c->ShowState.angleX = static_cast<std::int16_t>(angleX);
    c->ShowState.angleY = static_cast<std::int16_t>(angleY);
    c->ShowState.angleZ = static_cast<std::int16_t>(angleZ);
    scenes::rotateVertices(*c);
    return c->RotatedVerticesA.vertices[static_cast<std::size_t>(index)];
  }
  // Clears the work buffer first, so the result holds only the dots of the latest rotation. Pixels
  // of value 255 come back as (x, y), row by row; vertices that share a pixel give one entry.
  std::vector<std::pair<int, int>> dots() {
    c->WorkBuffer.bytes.fill(0);
    scenes::projectAndPlot(*c);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < 64000; ++i)
      if (c->WorkBuffer.bytes[static_cast<std::size_t>(i)] == 255)
        out.push_back({i % 320, i / 320});
    return out;
  }
};

// The grid is 20 by 20 with a spacing of 4: vertex i is (-36 + 4 * (i % 20), -40 + 4 * (i / 20),
// 0). Index 209 is column 9 of row 10, hence the origin.
TEST_F(GridFixture, FirstFrameStagesAndPositions) {
  const auto& g = c->GridVertices.vertices;
  EXPECT_EQ(c->GridVertices.count, 400);
  EXPECT_EQ(g[0], (Vertex{-36, -40, 0}));
  EXPECT_EQ(g[19], (Vertex{40, -40, 0}));
  EXPECT_EQ(g[209], (Vertex{0, 0, 0}));
  EXPECT_EQ(g[399], (Vertex{40, 36, 0}));
  // An angle of 0 leaves a stage's coordinates as they are, so the stages can be seen one by one.
  const struct {
    int index;
    // Each stage turns the rounded result of the one before, about x, then y, then z. For vertex 0
    // at 10 degrees: y = -40 * cos = -39 and z = -40 * sin = -7; then x = -36 * cos + 7 * sin =
    // -34 and z = -7 * cos - 36 * sin = -13.
    Vertex stage1, stage2, stage3;
    int sx, sy;
  } cases[] = {{0, {-36, -39, -7}, {-34, -39, -13}, {-27, -44, -13}, 148, 81},
               {399, {40, 35, 6}, {38, 35, 13}, {31, 41, 13}, 173, 117}};
  for (const auto& k : cases) {
    EXPECT_EQ(rotated(10, 0, 0, k.index), k.stage1);
    EXPECT_EQ(rotated(10, 10, 0, k.index), k.stage2);
    EXPECT_EQ(rotated(10, 10, 10, k.index), k.stage3);
    // The last rotated() call had all three angles set, so these are the dots of stage 3. Vertex 0
    // at (-27, -44) lands 12 left of and 19 above the centre (160, 100).
    const auto d = dots();
    EXPECT_NE(std::find(d.begin(), d.end(), std::make_pair(k.sx, k.sy)), d.end()) << k.index;
  }
  EXPECT_EQ(c->RotatedVerticesA.count, 400);
}

TEST_F(GridFixture, TheOriginStaysAtTheCentreAndNinetyDegreesFoldsTheGridIntoAColumn) {
  // The angles run past two full turns (720), so angles above 360 are covered too.
  for (int angle = 10; angle <= 808; angle += 2) {
    EXPECT_EQ(rotated(angle, angle, angle, 209), (Vertex{0, 0, 0})) << angle;
  }
  // With sine 1 and cosine 0 the stages take (x, y, 0) to (x, 0, y), then (-y, 0, x), then (0, -y,
  // x). Every x is 0, so the whole grid projects onto column 160.
  for (int i = 0; i < 400; ++i) {
    const Vertex in = c->GridVertices.vertices[static_cast<std::size_t>(i)];
    ASSERT_EQ(rotated(90, 90, 90, i), (Vertex{0, static_cast<std::int16_t>(-in.y), in.x})) << i;
  }
  const auto d = dots();
  ASSERT_FALSE(d.empty());
  for (const auto& [x, y] : d) {
    EXPECT_EQ(x, 160);
    // The rotated y runs from -36 to 40, not evenly about 0, so the column reaches 16 rows above
    // the centre but 18 below.
    EXPECT_GE(y, 84);
    EXPECT_LE(y, 118);
  }
  EXPECT_NE(std::find(d.begin(), d.end(), std::make_pair(160, 118)), d.end());
}

TEST_F(GridFixture, NoDotStraysMoreThan30PixelsFromTheCentre) {
  for (int angle = 10; angle <= 808; angle += 2) {
    // Called only for the rotated list it leaves behind; the returned vertex is not used.
    rotated(angle, angle, angle, 0);
    for (const auto& [x, y] : dots()) {
      ASSERT_LE(std::abs(x - 160), 30) << angle;
      ASSERT_LE(std::abs(y - 100), 30) << angle;
    }
  }
}

// Stored row r is screen row 200 - r, so the picture is kept bottom row first. The list goes down
// the screen from row 1, and right to left within a row.
TEST(PointLight, ListLayoutSkipsStoredRowZeroAndColumnZero) {
  auto c = freshShow();
  std::array<std::uint8_t, 64000> logo{};
  logo[0 * 320 + 50] = 9;     // stored row 0: never a point
  logo[100 * 320 + 0] = 9;    // stored column 0: never a point
  logo[199 * 320 + 5] = 10;   // screen (5, 1)
  logo[199 * 320 + 7] = 11;   // screen (7, 1): same row, visited first (right to left)
  logo[1 * 320 + 319] = 255;  // screen (319, 199)
  // The span does not own its pixels, so the local logo array has to outlive every use of the
  // machine's LogoImage.
  c->LogoImage = std::span<const std::uint8_t, 64000>(logo);
  // A filler that is neither 0 nor part of the expected list shows whether anything is written
  // after the end marker.
  c->WorkBuffer.bytes.fill(0xCC);
  scenes::buildLightPointList(*c);
  // Each point is three 16-bit words, low byte first: x, y, value. 319 is stored as 63, 1 because
  // 63 + 256 = 319. The marker word 0x4FFF follows the last point, giving 3 * 6 + 2 = 20 bytes.
  const std::vector<std::uint8_t> want = {7,  0, 1,  0, 11,  0, 5,   0, 1,    0,
                                          10, 0, 63, 1, 199, 0, 255, 0, 0xFF, 0x4F};
  EXPECT_TRUE(std::equal(want.begin(), want.end(), c->WorkBuffer.bytes.begin()));
  EXPECT_EQ(c->WorkBuffer.bytes[want.size()], 0xCC);
}

TEST(PointLight, ShadingWrapsTheDistanceIntoAColourAndTheMarkerComesAndGoes) {
  auto c = freshShow();
  // Points at distances whose scaled value d is 0, 256 and 257 from a light at (0, 0, 200).
  std::array<std::uint8_t, 64000> logo{};
  logo[(200 - 5) * 320 + 3] = 200;  // (3, 5), value 200: d = nearest(sqrt(34) / 1.28125) = 5
  c->LogoImage = std::span<const std::uint8_t, 64000>(logo);
  scenes::buildLightPointList(*c);
  // Equal to the point's value, so the depth term is 0 and, with lightX also equal to the point's
  // x, the distance D is just the difference in y.
  c->ShowState.posZ = 200;
  const struct {
    std::int16_t lightX, lightY;
    std::uint8_t colour;
  } cases[] = {{3, 5, 0},           // D = 0: colour 0, black
               {3, 5 + 328, 0},     // D = 328: d = 256, colour 0
               {3, 5 + 329, 255}};  // D = 329: d = 257 (256.78), colour 255
  // In the first case the light stands on the point itself. The pixel must end as 0, not the
  // marker's 255, so the point has to be drawn after the marker.
  for (const auto& k : cases) {
    c->ShowState.posX = k.lightX;
    c->ShowState.posY = k.lightY;
    scenes::shadeLightPoints(*c);
    EXPECT_EQ(c->vga.ScreenMemory.bytes[5 * 320 + 3], k.colour) << k.lightY;
  }
  c->ShowState.posX = 100;
  c->ShowState.posY = 50;
  scenes::shadeLightPoints(*c);
  EXPECT_EQ(c->vga.ScreenMemory.bytes[50 * 320 + 100], 255);  // the marker, while shading
  c->ShowState.lightCounter = 1800;
  c->ShowState.radiusX = 150;
  c->ShowState.radiusY = 80;
  c->ShowState.wobbleX = 20;
  c->ShowState.wobbleY = 30;
  // posX and posY must still hold the position the marker was drawn at, because moveLight clears
  // that pixel and then replaces them with the new position's offsets.
  scenes::moveLight(*c);
  EXPECT_EQ(c->vga.ScreenMemory.bytes[50 * 320 + 100], 0);  // removed before the wait
}

TEST(PointLight, TheLightPathRunsClockwiseThroughItsFourTurningPoints) {
  auto c = freshShow();
  c->ShowState.radiusX = 150;
  c->ShowState.radiusY = 80;
  c->ShowState.wobbleX = 20;
  c->ShowState.wobbleY = 30;
  // The sums fit x = 160 + 150 sin t + 20 cos t and y = 100 + 80 cos t + 30 sin t, in degrees.
  // 1800 is five full turns, so it gives (180, 180); 1710 is 270 degrees and gives (10, 70).
  const struct {
    int t, x, y;
  } cases[] = {{1800, 180, 180}, {1710, 10, 70}, {1620, 140, 20}, {1530, 310, 130}, {4, 190, 182}};
  int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
  // The counter runs down, which takes the light from bottom to left to top to right. The step of
  // 2 meets every t in the table because they are all even.
  for (int t = 1800; t >= 4; t -= 2) {
    c->ShowState.lightCounter = static_cast<std::int16_t>(t);
    scenes::moveLight(*c);
    const int x = c->ShowState.posX + c->ShowState.centreX;
    const int y = c->ShowState.posY + c->ShowState.centreY;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    for (const auto& k : cases) {
      if (k.t == t) {
        EXPECT_EQ(x, k.x) << t;
        EXPECT_EQ(y, k.y) << t;
      }
    }
  }
  // The extremes lie slightly beyond the four turning points, since the wobble shifts them: x gets
  // down to 8, not 10. The whole path stays on the 320 by 200 screen.
  EXPECT_EQ((std::vector<int>{minX, maxX, minY, maxY}), (std::vector<int>{8, 312, 15, 185}));
}

// The shading as the scene defines it, point by point: each entry read at wrapping offsets, its
// distance term nearest(sqrt(dx^2 + dy^2 + dz^2) / divisor) kept in the state, the colour the
// low byte of 256 less it.
void shadeByDefinition(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  // The marker goes first, so a list point at the same place covers it.
  display::putPixelScreen(m.vga, static_cast<std::uint16_t>(s.posX),
                          static_cast<std::uint16_t>(s.posY), 255);
  // Reads a signed word, low byte first. The second offset is cut to 16 bits, so a word at 65535
  // takes its high byte from offset 0.
  const auto get16 = [&m](std::uint16_t at) {
    return static_cast<std::int16_t>(m.WorkBuffer[at] |
                                     (m.WorkBuffer[static_cast<std::uint16_t>(at + 1)] << 8));
  };
  std::uint16_t entry = 0;
  // The end test comes after the drawing, so the first entry is shaded whatever it holds. Without
  // a marker the walk stops when the offset returns to 0: after 32768 entries of 6 bytes, three
  // times round 65536.
  do {
    // 64-bit values keep the sum of squares exact: a difference can reach 65535, whose square no
    // longer fits a signed 32-bit integer.
    const std::int64_t x = get16(entry);
    const std::int64_t y = get16(static_cast<std::uint16_t>(entry + 2));
    const std::int64_t v = get16(static_cast<std::uint16_t>(entry + 4));
    const std::int64_t n =
        (x - s.posX) * (x - s.posX) + (y - s.posY) * (y - s.posY) + (v - s.posZ) * (v - s.posZ);
    s.lightDistance = numbers::nearest(std::sqrt(static_cast<double>(n)) / s.lightDivisor);
    // The offset wraps to 16 bits, so a negative row from a random list still addresses the screen
    // area.
    m.vga.ScreenMemory[static_cast<std::uint16_t>(y * 320 + x)] =
        static_cast<std::uint8_t>(256 - s.lightDistance);
    entry = static_cast<std::uint16_t>(entry + 6);
  } while (get16(entry) != static_cast<std::int16_t>(scenes::kLightListEnd) && entry != 0);
}

// Both ways of shading (the distance worked out, or the colour from the table) leave what the
// definition leaves: at every light position of the scene, at positions far off (squared
// distances past the table), with a divisor the table was not made for, over the built-in logo
// and over a list of random points that wraps round the work buffer.
TEST(PointLight, ShadingLeavesWhatThePointByPointDefinitionLeaves) {
  auto reference = freshShow();
  scenes::buildLightPointList(*reference);
  scenes::startLight(*reference);
  // Both copies are taken after the list and the light are set up, so all three machines start
  // equal. From here on, each change must be made to all of them.
  auto direct = std::make_unique<machine::Machine>(*reference);
  auto tabled = std::make_unique<machine::Machine>(*reference);
  const scenes::LightColours colours(reference->ShowState.lightDivisor);
  // An ASSERT in here leaves only the lambda, so after a mismatch the test carries on with the
  // next position. Screens are not cleared between calls, so leftovers from earlier positions are
  // compared too.
  const auto compare = [&](const char* what) {
    shadeByDefinition(*reference);
    scenes::shadeLightPoints(*direct);
    scenes::shadeLightPoints(*tabled, colours);
    ASSERT_TRUE(direct->vga.ScreenMemory.bytes == reference->vga.ScreenMemory.bytes) << what;
    ASSERT_TRUE(tabled->vga.ScreenMemory.bytes == reference->vga.ScreenMemory.bytes) << what;
    ASSERT_EQ(direct->ShowState.lightDistance, reference->ShowState.lightDistance) << what;
    ASSERT_EQ(tabled->ShowState.lightDistance, reference->ShowState.lightDistance) << what;
  };
  const auto all = {reference.get(), direct.get(), tabled.get()};
  do {
    compare("along the path");
    for (auto* c : all) {
      scenes::moveLight(*c);
      // moveLight leaves an offset from the centre, while shading and the next removal of the
      // marker need the screen position, so the centre is added in before the next round.
      c->ShowState.posX = static_cast<std::int16_t>(c->ShowState.posX + c->ShowState.centreX);
      c->ShowState.posY = static_cast<std::int16_t>(c->ShowState.posY + c->ShowState.centreY);
      c->ShowState.lightCounter = static_cast<std::int16_t>(c->ShowState.lightCounter - 2);
    }
  } while (reference->ShowState.lightCounter != 0);
  for (const std::int16_t far : {std::int16_t{600}, std::int16_t{-700}, std::int16_t{30000}}) {
    for (auto* c : all) {
      c->ShowState.posX = far;
      c->ShowState.posY = static_cast<std::int16_t>(far / 2);
      c->ShowState.posZ = far;
    }
    compare("far off");
  }
  for (auto* c : all) {
    c->ShowState.posX = c->ShowState.posY = 100;
    c->ShowState.posZ = 200;
    // The colour table was built for the earlier divisor, so the tabled call must not use its
    // entries here.
    c->ShowState.lightDivisor = 0.75f;
  }
  compare("another divisor");
  // The light on the list's last point: its distance term, the one the state keeps, is 0.
  std::size_t last = 0;
  // Steps entry by entry until the next one begins with the marker bytes, leaving last at the
  // final point. This relies on a list that has a marker and at least one point.
  while (reference->WorkBuffer.bytes[last + 6] != 0xFF ||
         reference->WorkBuffer.bytes[last + 7] != 0x4F)
    last += 6;
  for (auto* c : all) {
    const auto& w = c->WorkBuffer.bytes;
    c->ShowState.posX = static_cast<std::int16_t>(w[last] | (w[last + 1] << 8));
    c->ShowState.posY = static_cast<std::int16_t>(w[last + 2] | (w[last + 3] << 8));
    c->ShowState.posZ = static_cast<std::int16_t>(w[last + 4] | (w[last + 5] << 8));
  }
  compare("on the last point");
  EXPECT_EQ(reference->ShowState.lightDistance, 0);
  // Random entries everywhere in the work buffer, some across its end, and no marker (no odd
  // byte is 0x4F): the list runs three times round the area, until its offset comes back to 0.
  std::mt19937_64 rng(20240611);
  for (std::size_t i = 0; i < reference->WorkBuffer.bytes.size(); ++i) {
    auto b = static_cast<std::uint8_t>(rng());
    // Entries start at even offsets, so odd bytes are always high bytes. Without 0x4F among them,
    // no word can equal the marker 0x4FFF.
    if (i % 2 != 0 && b == 0x4F) b = 0x4E;
    reference->WorkBuffer.bytes[i] = b;
  }
  for (auto* c : all) {
    c->ShowState.lightDivisor = 1.28125f;
    c->WorkBuffer = reference->WorkBuffer;
  }
  compare("wrapping list");
}

TEST(PointLight, TheColourTableHoldsTheLowByteOf256LessTheDistanceTerm) {
  const scenes::LightColours colours(1.28125f);
  // Goes 1000 past the tabled range, so the colours beyond the table are checked against the same
  // rule as those in it.
  for (std::int64_t n = 0; n < scenes::LightColours::kTabled + 1000; ++n) {
    const std::int16_t d = scenes::lightDistance(n, 1.28125f);
    ASSERT_EQ(colours.of(n), static_cast<std::uint8_t>(256 - d)) << n;
  }
  // sqrt(34) / 1.28125 = 4.55: 5, colour 251; 328^2 gives 256, colour 0; 329^2 gives 257, 255.
  EXPECT_EQ(colours.of(34), 251);
  EXPECT_EQ(colours.of(328 * 328), 0);
  EXPECT_EQ(colours.of(329 * 329), 255);
}

}  // namespace
