// The committed cloud picture: its stored layout, its levels, and that it is a smooth cloud
// with contrast under the colour ramps the show puts it through.
#include "tools/cloud_picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/tools/committed_assets.hpp"

namespace tools::testing {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kShift = 201;
constexpr int kPictureStoredBytes = 64000 - kShift;  // stored bytes 0..63798

class CommittedCloud : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { stored_ = committed("assets/cloud_picture.bin"); }

  // Display pixel (x, y), known for every display offset from 201 on.
  static int pixel(int x, int y) {
    const int offset = y * kWidth + x;
    return stored_[static_cast<std::size_t>(offset - kShift)];
  }
  static bool known(int x, int y) { return y * kWidth + x >= kShift; }

  // Mean absolute difference of the pixel pairs (x, y), (x + dx, y + dy), both known.
  static double meanAdjacentDifference(int dx, int dy) {
    long sum = 0;
    long pairs = 0;
    for (int y = 0; y + dy < kHeight; ++y) {
      for (int x = 0; x + dx < kWidth; ++x) {
        if (known(x, y)) {
          sum += std::abs(pixel(x, y) - pixel(x + dx, y + dy));
          ++pairs;
        }
      }
    }
    return static_cast<double>(sum) / static_cast<double>(pairs);
  }

  static std::array<long, 256> histogram() {
    std::array<long, 256> h{};
    for (int i = 0; i < kPictureStoredBytes; ++i) {
      ++h[stored_[i]];
    }
    return h;
  }

  static inline Bytes stored_;
};

TEST_F(CommittedCloud, IsOnePictureOf64000Bytes) {
  ASSERT_EQ(stored_.size(), 64000u);
}

TEST_F(CommittedCloud, EndsWithTheTrailer) {
  ASSERT_EQ(stored_.size(), 64000u);
  std::array<std::uint8_t, kShift> expected{};
  expected.fill(26);
  expected[0] = 0;
  expected[1] = 0;
  expected[199] = 2;
  expected[200] = 0;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stored_.end() - kShift));
}

TEST_F(CommittedCloud, UsesEveryLevelFrom0To204AndNoneAbove) {
  const auto h = histogram();
  for (int v = 0; v <= 204; ++v) {
    EXPECT_GT(h[v], 0) << "level " << v << " never occurs";
  }
  for (int v = 205; v < 256; ++v) {
    EXPECT_EQ(h[v], 0) << "level " << v << " is above the picture's range";
  }
}

TEST_F(CommittedCloud, NeighboursDifferByLessThanTwoLevelsOnAverage) {
  EXPECT_LT(meanAdjacentDifference(1, 0), 2.0) << "horizontally";
  EXPECT_LT(meanAdjacentDifference(0, 1), 2.0) << "vertically";
}

// A seam or a hard edge shows as one column or row boundary across which the picture jumps much
// more than across the boundaries beside it; in a smooth picture neighbouring boundaries differ
// little. Rows from 1 on are used, where every pixel is known.
TEST_F(CommittedCloud, HasNoSeamAlongAnyRowOrColumn) {
  std::vector<double> acrossColumns;
  for (int x = 0; x + 1 < kWidth; ++x) {
    long sum = 0;
    for (int y = 1; y < kHeight; ++y) {
      sum += std::abs(pixel(x, y) - pixel(x + 1, y));
    }
    acrossColumns.push_back(static_cast<double>(sum) / (kHeight - 1));
  }
  std::vector<double> acrossRows;
  for (int y = 1; y + 1 < kHeight; ++y) {
    long sum = 0;
    for (int x = 0; x < kWidth; ++x) {
      sum += std::abs(pixel(x, y) - pixel(x, y + 1));
    }
    acrossRows.push_back(static_cast<double>(sum) / kWidth);
  }
  for (const auto* jumps : {&acrossColumns, &acrossRows}) {
    for (std::size_t k = 1; k + 1 < jumps->size(); ++k) {
      const double besides = ((*jumps)[k - 1] + (*jumps)[k + 1]) / 2.0;
      EXPECT_LT((*jumps)[k], 1.6 * besides)
          << (jumps == &acrossColumns ? "after column " : "after row ")
          << (jumps == &acrossColumns ? k : k + 1);
    }
  }
}

// Broad enough for the ramps: the fire ramp turns each quarter of the level range into a
// different colour run, the cyan ramp shows a quarter of the level, so a picture crowded into a
// narrow band would show as a flat wash under either.
TEST_F(CommittedCloud, SpreadsOverTheWholeRangeForTheColourRamps) {
  const auto h = histogram();
  const std::array<std::pair<int, int>, 4> bands = {{{0, 50}, {51, 101}, {102, 152}, {153, 204}}};
  for (const auto& [lo, hi] : bands) {
    long count = 0;
    for (int v = lo; v <= hi; ++v) {
      count += h[v];
    }
    EXPECT_GT(count, kPictureStoredBytes / 8) << "levels " << lo << ".." << hi;
  }
  double mean = 0.0;
  for (int v = 0; v < 256; ++v) {
    mean += static_cast<double>(v) * h[v];
  }
  mean /= kPictureStoredBytes;
  double variance = 0.0;
  for (int v = 0; v < 256; ++v) {
    variance += (v - mean) * (v - mean) * h[v];
  }
  EXPECT_GT(std::sqrt(variance / kPictureStoredBytes), 45.0) << "the levels hardly vary";
}

// Clouds, not noise and not one blob: over distances of a few pixels the picture stays close,
// over a third of the screen it varies about as much as it can.
TEST_F(CommittedCloud, VariesSlowlyNearbyAndFullyFarApart) {
  const double near = meanAdjacentDifference(4, 0);
  const double far = meanAdjacentDifference(100, 0);
  EXPECT_LT(near, 8.0);
  EXPECT_GT(far, 40.0);
}

TEST(CloudLayout, StoredByteIHoldsDisplayByteIPlus201ThenTheTrailer) {
  Bytes display(64000);
  for (std::size_t i = 0; i < display.size(); ++i) {
    display[i] = static_cast<std::uint8_t>(1 + (i * 7) % 204);
  }
  const Bytes stored = storeCloudPicture(display);
  ASSERT_EQ(stored.size(), 64000u);
  EXPECT_TRUE(std::equal(display.begin() + 201, display.end(), stored.begin()));
  // Stored byte 119 is the first pixel of display row 1.
  EXPECT_EQ(stored[119], display[320]);
  const auto trailer = cloudTrailer();
  EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), stored.begin() + 63799));
}

}  // namespace
}  // namespace tools::testing
