// The committed cow render: stored upside down, inside the rows and columns the point-light
// scene reads, one object of the expected size near the screen centre, heights spread over the
// whole byte range.
#include "tools/logo_image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tests/tools/committed_assets.hpp"

namespace tools::testing {
namespace {

constexpr int kWidth = 320;
constexpr int kRows = 200;

struct Point {
  int x;  // screen column
  int y;  // screen row
  int value;
};

class CommittedCow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stored_ = committed("assets/logo_image.bin");
    points_.clear();
    if (stored_.size() != 64000u) {
      return;
    }
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kWidth; ++c) {
        const int v = stored_[static_cast<std::size_t>(r) * kWidth + c];
        if (v != 0) {
          points_.push_back({c, kRows - r, v});  // stored row r is screen row 200 - r
        }
      }
    }
  }

  static inline Bytes stored_;
  static inline std::vector<Point> points_;
};

TEST_F(CommittedCow, IsOnePictureOf64000Bytes) {
  ASSERT_EQ(stored_.size(), 64000u);
}

TEST_F(CommittedCow, LiesInsideTheStoredRowsAndColumnsThatAreRead) {
  for (const Point& p : points_) {
    EXPECT_GE(p.x, 1) << "stored column 0 is never read";
    EXPECT_LE(p.y, 199) << "stored row 0 is never read";
    EXPECT_GE(p.y, 1) << "screen row 0 cannot be stored";
  }
}

TEST_F(CommittedCow, HasBetween4000And5000Points) {
  EXPECT_GE(points_.size(), 4000u);
  EXPECT_LE(points_.size(), 5000u);
  EXPECT_LE(points_.size(), 10922u) << "the point list would overflow the work buffer";
}

TEST_F(CommittedCow, IsAbout90By100PixelsAroundTheScreenCentre) {
  ASSERT_FALSE(points_.empty());
  int minX = kWidth, maxX = -1, minY = kRows, maxY = -1;
  for (const Point& p : points_) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const int width = maxX - minX + 1;
  const int height = maxY - minY + 1;
  EXPECT_GE(width, 75);
  EXPECT_LE(width, 110);
  EXPECT_GE(height, 75);
  EXPECT_LE(height, 110);
  EXPECT_NEAR((minX + maxX) / 2.0, 160.0, 10.0);
  EXPECT_NEAR((minY + maxY) / 2.0, 100.0, 10.0);
}

// The light circles the centre and leaves black whatever lies more than about 164 units away.
TEST_F(CommittedCow, StaysWellWithinTheLightsReach) {
  for (const Point& p : points_) {
    EXPECT_LT(std::hypot(p.x - 160.0, p.y - 100.0), 80.0) << p.x << "," << p.y;
  }
}

TEST_F(CommittedCow, UsesEveryHeightFrom1To255) {
  std::array<bool, 256> present{};
  for (const Point& p : points_) {
    present[p.value] = true;
  }
  for (int v = 1; v < 256; ++v) {
    EXPECT_TRUE(present[v]) << "height " << v << " never occurs";
  }
}

// One object: every point reaches every other through side-by-side neighbours, so there are no
// stray pixels and no part floating free of the body.
TEST_F(CommittedCow, IsOneConnectedShape) {
  ASSERT_FALSE(points_.empty());
  std::vector<char> ink(64000, 0);
  for (const Point& p : points_) {
    ink[p.y * kWidth + p.x] = 1;
  }
  std::vector<int> stack = {points_.front().y * kWidth + points_.front().x};
  ink[stack.back()] = 2;
  std::size_t reached = 0;
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    ++reached;
    const int x = at % kWidth;
    const int y = at / kWidth;
    const std::array<std::pair<int, int>, 4> steps = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    for (const auto& [dx, dy] : steps) {
      const int nx = x + dx;
      const int ny = y + dy;
      if (nx >= 0 && nx < kWidth && ny >= 0 && ny < kRows && ink[ny * kWidth + nx] == 1) {
        ink[ny * kWidth + nx] = 2;
        stack.push_back(ny * kWidth + nx);
      }
    }
  }
  EXPECT_EQ(reached, points_.size());
}

// A height map, not a picture of edges or noise: side-by-side points mostly differ by a few
// levels (of random heights only about one pair in sixteen would); the outlines where one part
// passes in front of another, and the steep flanks seen edge-on, make up the rest.
TEST_F(CommittedCow, HeightsChangeSmoothlyAcrossTheSurface) {
  std::vector<int> value(64000, 0);
  for (const Point& p : points_) {
    value[p.y * kWidth + p.x] = p.value;
  }
  long pairs = 0;
  long gentle = 0;
  for (const Point& p : points_) {
    const int right = value[p.y * kWidth + p.x + 1];
    if (right != 0) {
      ++pairs;
      gentle += std::abs(right - p.value) <= 8 ? 1 : 0;
    }
  }
  ASSERT_GT(pairs, 0);
  EXPECT_GT(static_cast<double>(gentle) / pairs, 0.8);
}

TEST(CowLayout, StoredRowRIsScreenRow200MinusR) {
  Bytes screen(64000, 0);
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      screen[static_cast<std::size_t>(y) * kWidth + x] =
          static_cast<std::uint8_t>(1 + (x + 3 * y) % 255);
    }
  }
  const Bytes stored = storeLogoImage(screen);
  ASSERT_EQ(stored.size(), 64000u);
  for (int x = 0; x < kWidth; ++x) {
    EXPECT_EQ(stored[x], 0) << "stored row 0 would be screen row 200";
  }
  for (int r = 1; r < kRows; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      ASSERT_EQ(stored[static_cast<std::size_t>(r) * kWidth + c],
                screen[static_cast<std::size_t>(kRows - r) * kWidth + c])
          << "stored row " << r << " column " << c;
    }
  }
}

}  // namespace
}  // namespace tools::testing
