// The scenes' own steps, driven directly on a fresh show state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "display/buffers.hpp"
#include "machine/machine.hpp"
#include "scenes/dot_grid.hpp"
#include "scenes/orbit_feedback.hpp"
#include "scenes/palette_cycle.hpp"
#include "scenes/point_light.hpp"

namespace {

using display::Rgb;
using state::Vertex;

std::unique_ptr<machine::Machine> freshShow() {
  return std::make_unique<machine::Machine>();
}

TEST(OrbitBlocks, FirstFramePlacesTheBlocksFromTheirSourceWindows) {
  auto c = freshShow();
  for (std::size_t i = 0; i < c->CloudPicture.size(); ++i)
    c->CloudPicture[i] = static_cast<std::uint8_t>(i * 31 + 7);
  c->ShowState.radiusX = 70;
  c->ShowState.radiusY = 50;
  const struct {
    std::int16_t angle, cx, cy;
    std::uint16_t base;
    int wantX, wantY;
  } blocks[] = {{0, 160, 100, 10200, 160, 150},
                {80, 150, 90, 20200, 219, 99},
                {170, 170, 120, 20200, 182, 71}};
  for (const auto& b : blocks) {
    scenes::copyOrbitBlock(*c, b.angle, b.cx, b.cy, b.base, 500);
    EXPECT_EQ(b.cx + c->ShowState.posX, b.wantX) << b.angle;
    EXPECT_EQ(b.cy + c->ShowState.posY, b.wantY) << b.angle;
    for (int j = 0; j < 32; ++j)
      for (int k = 0; k < 32; ++k)
        ASSERT_EQ(c->WorkBuffer.bytes[static_cast<std::size_t>((b.wantY + j) * 320 + b.wantX + k)],
                  c->CloudPicture[static_cast<std::size_t>(b.base + 500 + 320 * j + k)]);
  }
}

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
  for (int k = 1; k < 256; ++k) scenes::rotatePaletteBuffer(p);
  EXPECT_EQ(p, fire);
  for (int k = 0; k < 500; ++k) scenes::rotatePaletteBuffer(p);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(p[static_cast<std::size_t>(i)], fire[static_cast<std::size_t>((i + 12) % 256)]);
  EXPECT_EQ(p[0], (Rgb{12, 0, 0}));
}

struct GridFixture : ::testing::Test {
  std::unique_ptr<machine::Machine> c = freshShow();
  void SetUp() override {
    scenes::fillGridVertices(c->GridVertices);
    c->ShowState.currentVertexList = state::VertexListId::gridVertices;
    c->ShowState.projDistance = 600;
  }
  Vertex rotated(int angleX, int angleY, int angleZ, int index) {
    c->ShowState.angleX = static_cast<std::int16_t>(angleX);
    c->ShowState.angleY = static_cast<std::int16_t>(angleY);
    c->ShowState.angleZ = static_cast<std::int16_t>(angleZ);
    scenes::rotateVertices(*c);
    return c->RotatedVerticesA.vertices[static_cast<std::size_t>(index)];
  }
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
    Vertex stage1, stage2, stage3;
    int sx, sy;
  } cases[] = {{0, {-36, -39, -7}, {-34, -39, -13}, {-27, -44, -13}, 148, 81},
               {399, {40, 35, 6}, {38, 35, 13}, {31, 41, 13}, 173, 117}};
  for (const auto& k : cases) {
    EXPECT_EQ(rotated(10, 0, 0, k.index), k.stage1);
    EXPECT_EQ(rotated(10, 10, 0, k.index), k.stage2);
    EXPECT_EQ(rotated(10, 10, 10, k.index), k.stage3);
    const auto d = dots();
    EXPECT_NE(std::find(d.begin(), d.end(), std::make_pair(k.sx, k.sy)), d.end()) << k.index;
  }
  EXPECT_EQ(c->RotatedVerticesA.count, 400);
}

TEST_F(GridFixture, TheOriginStaysAtTheCentreAndNinetyDegreesFoldsTheGridIntoAColumn) {
  for (int angle = 10; angle <= 808; angle += 2) {
    EXPECT_EQ(rotated(angle, angle, angle, 209), (Vertex{0, 0, 0})) << angle;
  }
  for (int i = 0; i < 400; ++i) {
    const Vertex in = c->GridVertices.vertices[static_cast<std::size_t>(i)];
    ASSERT_EQ(rotated(90, 90, 90, i), (Vertex{0, static_cast<std::int16_t>(-in.y), in.x})) << i;
  }
  const auto d = dots();
  ASSERT_FALSE(d.empty());
  for (const auto& [x, y] : d) {
    EXPECT_EQ(x, 160);
    EXPECT_GE(y, 84);
    EXPECT_LE(y, 118);
  }
  EXPECT_NE(std::find(d.begin(), d.end(), std::make_pair(160, 118)), d.end());
}

TEST_F(GridFixture, NoDotStraysMoreThan30PixelsFromTheCentre) {
  for (int angle = 10; angle <= 808; angle += 2) {
    rotated(angle, angle, angle, 0);
    for (const auto& [x, y] : dots()) {
      ASSERT_LE(std::abs(x - 160), 30) << angle;
      ASSERT_LE(std::abs(y - 100), 30) << angle;
    }
  }
}

TEST(PointLight, ListLayoutSkipsStoredRowZeroAndColumnZero) {
  auto c = freshShow();
  std::array<std::uint8_t, 64000> logo{};
  logo[0 * 320 + 50] = 9;     // stored row 0: never a point
  logo[100 * 320 + 0] = 9;    // stored column 0: never a point
  logo[199 * 320 + 5] = 10;   // screen (5, 1)
  logo[199 * 320 + 7] = 11;   // screen (7, 1): same row, visited first (right to left)
  logo[1 * 320 + 319] = 255;  // screen (319, 199)
  c->LogoImage = std::span<const std::uint8_t, 64000>(logo);
  c->WorkBuffer.bytes.fill(0xCC);
  scenes::buildLightPointList(*c);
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
  c->ShowState.posZ = 200;
  const struct {
    std::int16_t lightX, lightY;
    std::uint8_t colour;
  } cases[] = {{3, 5, 0},           // D = 0: colour 0, black
               {3, 5 + 328, 0},     // D = 328: d = 256, colour 0
               {3, 5 + 329, 255}};  // D = 329: d = 257 (256.78), colour 255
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
  scenes::moveLight(*c);
  EXPECT_EQ(c->vga.ScreenMemory.bytes[50 * 320 + 100], 0);  // removed before the wait
}

TEST(PointLight, TheLightPathRunsClockwiseThroughItsFourTurningPoints) {
  auto c = freshShow();
  c->ShowState.radiusX = 150;
  c->ShowState.radiusY = 80;
  c->ShowState.wobbleX = 20;
  c->ShowState.wobbleY = 30;
  const struct {
    int t, x, y;
  } cases[] = {{1800, 180, 180}, {1710, 10, 70}, {1620, 140, 20}, {1530, 310, 130}, {4, 190, 182}};
  int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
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
  EXPECT_EQ((std::vector<int>{minX, maxX, minY, maxY}), (std::vector<int>{8, 312, 15, 185}));
}

}  // namespace
