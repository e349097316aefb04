// The scaled blit's mapping from source columns and rows to destination ones.
#include "display/blit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "numbers/ext.hpp"

namespace {

// A source whose byte at (k, r) names its column (k % 250 + 1) or its row (r + 1), blitted onto a
// screen of zeros.
struct BlitResult {
  std::unique_ptr<display::Area64k> screen = std::make_unique<display::Area64k>();
  state::ShowState state;
};

enum class Names { columns, rows };

BlitResult blitNamed(Names names, float stepX, float stepY) {
  auto work = std::make_unique<display::Area64k>();
  for (int r = 0; r < 200; ++r)
    for (int k = 0; k < 320; ++k)
      work->bytes[static_cast<std::size_t>(r * 320 + k)] =
          static_cast<std::uint8_t>(names == Names::columns ? k % 250 + 1 : r + 1);
  BlitResult out;
  out.state.stepX = stepX;
  out.state.stepY = stepY;
  display::scaledBlit(out.state, *work, *out.screen);
  return out;
}

BlitResult blitColumns(float stepX, float stepY) {
  return blitNamed(Names::columns, stepX, stepY);
}
BlitResult blitRows(float stepX, float stepY) {
  return blitNamed(Names::rows, stepX, stepY);
}

TEST(ScaledBlit, StepOneCopiesThePictureUnchanged) {
  auto work = std::make_unique<display::Area64k>();
  for (std::size_t i = 0; i < work->bytes.size(); ++i)
    work->bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  auto screen = std::make_unique<display::Area64k>();
  state::ShowState s;
  s.stepX = s.stepY = 1.0f;
  display::scaledBlit(s, *work, *screen);
  EXPECT_TRUE(std::equal(work->bytes.begin(), work->bytes.begin() + 64000, screen->bytes.begin()));
  EXPECT_TRUE(std::all_of(screen->bytes.begin() + 64000, screen->bytes.end(),
                          [](auto b) { return b == 0; }));
  EXPECT_EQ(s.blitDestX, 320);
  EXPECT_EQ(s.blitDestY, 200);
}

TEST(ScaledBlit, PointNineFiveKeepsTheFloat32StepNotTheDecimalOne) {
  const BlitResult cols = blitColumns(0.95f, 0.95f);
  // Row 0 shows, in each destination column, the last source column that landed there.
  std::vector<int> shown;
  for (int c = 0; c < 320; ++c) shown.push_back(cols.screen->bytes[static_cast<std::size_t>(c)]);
  for (int k = 0; k <= 9; ++k)
    EXPECT_EQ(shown[static_cast<std::size_t>(k)], (k == 9 ? 10 : k) + 1) << k;
  EXPECT_EQ(shown[303], 319 % 250 + 1);
  for (int c = 304; c < 320; ++c) EXPECT_EQ(shown[static_cast<std::size_t>(c)], 0) << c;
  // The source columns that share their destination with the one before them.
  std::vector<int> shared;
  for (int k = 1; k < 320; ++k) {
    const auto c = [](int kk) {
      return static_cast<int>(std::nearbyint(kk * static_cast<double>(0.95f)));
    };
    if (c(k) == c(k - 1)) shared.push_back(k);
  }
  EXPECT_EQ(shared, (std::vector<int>{10, 30, 50, 70, 90, 110, 130, 150, 170, 190, 210, 230, 250,
                                      270, 290, 310}));
  int distinct = 0;
  for (int c = 0; c < 320; ++c) distinct += shown[static_cast<std::size_t>(c)] != 0;
  EXPECT_EQ(distinct, 304);

  const BlitResult rows = blitRows(0.95f, 0.95f);
  for (int r = 0; r <= 9; ++r)
    EXPECT_EQ(rows.screen->bytes[static_cast<std::size_t>(r * 320)], (r == 9 ? 10 : r) + 1);
  EXPECT_EQ(rows.screen->bytes[189 * 320], 200);
  for (int r = 190; r < 200; ++r)
    EXPECT_EQ(rows.screen->bytes[static_cast<std::size_t>(r * 320)], 0) << r;
}

TEST(ScaledBlit, HalfStepSendsBothHalvesToTheEvenNeighbour) {
  const BlitResult cols = blitColumns(0.5f, 1.0f);
  // Source columns 1..5 land on 0, 1, 2, 2, 2: column 0 shows source 1, column 2 shows source 5.
  EXPECT_EQ(cols.screen->bytes[0], 1 + 1);
  EXPECT_EQ(cols.screen->bytes[1], 2 + 1);
  EXPECT_EQ(cols.screen->bytes[2], 5 + 1);
  EXPECT_EQ(cols.screen->bytes[3], 6 + 1);
}

TEST(ScaledBlit, StepsAboveOneWrapInsideTheScreenArea) {
  auto work = std::make_unique<display::Area64k>();
  work->bytes.fill(3);
  auto screen = std::make_unique<display::Area64k>();
  state::ShowState s;
  s.stepX = 3.0f;
  s.stepY = 2.5f;
  display::scaledBlit(s, *work, *screen);
  EXPECT_GT(std::count(screen->bytes.begin(), screen->bytes.end(), 3), 0);
  EXPECT_EQ(s.blitDestX, 960);
  EXPECT_EQ(s.blitDestY, 500);
}

// The blit as its definition states it: every source pixel in source order, the column and row
// positions straight from the 64-bit accumulators.
void blitByDefinition(state::ShowState& s, const display::Area64k& work, display::Area64k& screen) {
  std::vector<std::uint16_t> column(320);
  numbers::Ext fx = numbers::Ext::fromInt(s.blitStartX);
  std::int16_t destX = 0;
  for (int k = 0; k < 320; ++k) {
    column[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(destX);
    fx += numbers::Ext::fromFloat(s.stepX);
    destX = numbers::nearest(fx);
  }
  numbers::Ext fy = numbers::Ext::fromInt(s.blitStartY);
  std::int16_t destY = 0;
  for (int r = 0; r < 200; ++r) {
    const auto rowBase = static_cast<std::uint16_t>(destY * 320);
    for (int k = 0; k < 320; ++k)
      screen[static_cast<std::uint16_t>(rowBase + column[static_cast<std::size_t>(k)])] =
          work[static_cast<std::uint16_t>(r * 320 + k)];
    fy += numbers::Ext::fromFloat(s.stepY);
    destY = numbers::nearest(fy);
  }
  s.blitDestX = destX;
  s.blitDestY = destY;
}

// Every byte of the screen area and both positions, against the definition: the zoom's steps,
// the orbit's, steps above one (rows and columns that wrap past the end of the area, a last row
// at offset 65280 whose columns go on at offset 0), negative and zero steps, starts away from
// zero, and the work buffer blitted onto itself.
TEST(ScaledBlit, LeavesEveryByteAsThePixelByPixelCopyDoes) {
  std::mt19937_64 rng(20240610);
  auto work = std::make_unique<display::Area64k>();
  for (auto& b : work->bytes) b = static_cast<std::uint8_t>(rng());
  auto got = std::make_unique<display::Area64k>();
  auto want = std::make_unique<display::Area64k>();
  struct Case {
    float stepX, stepY;
    std::int16_t startX, startY;
  };
  std::vector<Case> cases = {{0.95f, 0.95f, 0, 0}, {1.0f, 1.0f, 0, 0},   {0.5f, 0.5f, 0, 0},
                             {3.0f, 2.5f, 0, 0},   {1.5f, 0.75f, 0, 0},  {-0.5f, 0.5f, 0, 0},
                             {0.5f, -1.0f, 0, 0},  {0.0f, 0.0f, 0, 0},   {0.95f, 0.95f, 7, -3},
                             {1.0f, 1.0f, -1, 1},  {2.0f, 200.0f, 0, 0}, {320.0f, 1.0f, 0, 0},
                             {3.0f, 0.0f, 0, 204}, {1.0f, 0.0f, 0, 204}};
  float zoom = 0.01f;
  for (int i = 0; i < 98; ++i) {
    zoom = zoom + 0.01f;
    cases.push_back({zoom, zoom, 0, 0});
  }
  for (int i = 0; i < 40; ++i) {
    const auto step = [&rng] {
      return static_cast<float>(static_cast<int>(rng() % 4001) - 1000) / 997.0f;
    };
    cases.push_back({step(), step(), static_cast<std::int16_t>(static_cast<int>(rng() % 41) - 20),
                     static_cast<std::int16_t>(static_cast<int>(rng() % 41) - 20)});
  }
  for (const Case& c : cases) {
    for (auto& b : got->bytes) b = static_cast<std::uint8_t>(rng());
    *want = *got;
    state::ShowState gs;
    gs.stepX = c.stepX;
    gs.stepY = c.stepY;
    gs.blitStartX = c.startX;
    gs.blitStartY = c.startY;
    state::ShowState ws = gs;
    display::scaledBlit(gs, *work, *got);
    blitByDefinition(ws, *work, *want);
    ASSERT_TRUE(got->bytes == want->bytes)
        << c.stepX << " " << c.stepY << " " << c.startX << " " << c.startY;
    ASSERT_EQ(gs.blitDestX, ws.blitDestX);
    ASSERT_EQ(gs.blitDestY, ws.blitDestY);

    // Onto itself: later source pixels are read after earlier writes.
    *got = *work;
    *want = *work;
    display::scaledBlit(gs, *got, *got);
    blitByDefinition(ws, *want, *want);
    ASSERT_TRUE(got->bytes == want->bytes) << "in place " << c.stepX << " " << c.stepY;
  }
}

}  // namespace
