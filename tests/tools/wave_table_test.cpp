// The committed wave table: every entry a screen offset in its own column, on a row that keeps
// the 31 rows of the text strip on the screen, along a smooth wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tests/tools/committed_assets.hpp"

namespace tools::testing {
namespace {

class CommittedWave : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const Bytes file = committed("data/off.sin");
    size_ = file.size();
    if (size_ != 642u) {
      return;
    }
    for (int c = 0; c < 321; ++c) {
      entry_[c] = static_cast<std::uint16_t>(file[2 * c] | (file[2 * c + 1] << 8));
    }
    for (int c = 0; c < 320; ++c) {
      row_[c] = entry_[c] / 320;
    }
  }

  static inline std::size_t size_ = 0;
  static inline std::array<std::uint16_t, 321> entry_{};
  static inline std::array<int, 320> row_{};
};

TEST_F(CommittedWave, Holds321LittleEndianEntries) {
  ASSERT_EQ(size_, 642u);
}

TEST_F(CommittedWave, EachEntryLiesInItsOwnColumn) {
  ASSERT_EQ(size_, 642u);
  for (int c = 0; c < 320; ++c) {
    EXPECT_EQ(entry_[c] % 320, c) << "entry " << c;
  }
}

// The strip's rows land on screen rows y + 1 to y + 31, so y may go up to 168.
TEST_F(CommittedWave, KeepsTheWholeStripOnTheScreen) {
  ASSERT_EQ(size_, 642u);
  for (int c = 0; c < 320; ++c) {
    EXPECT_LE(row_[c], 168) << "column " << c;
    EXPECT_LE(row_[c] + 31, 199) << "column " << c;
  }
}

// Smooth: the row changes by at most one from column to column and never turns back and forth
// within a few columns; so a glyph, 8 columns wide, is lifted by at most 7 rows across itself.
TEST_F(CommittedWave, IsASmoothWave) {
  ASSERT_EQ(size_, 642u);
  int turns = 0;
  int lastDirection = 0;
  for (int c = 0; c + 1 < 320; ++c) {
    const int step = row_[c + 1] - row_[c];
    EXPECT_LE(std::abs(step), 1) << "between columns " << c << " and " << c + 1;
    if (step != 0) {
      if (lastDirection != 0 && step != lastDirection) {
        ++turns;
      }
      lastDirection = step;
    }
  }
  EXPECT_LE(turns, 4) << "the wave wiggles";
}

// A wave worth the name: it rises and falls over a good part of the screen's height.
TEST_F(CommittedWave, SwingsOverAThirdOfTheScreen) {
  ASSERT_EQ(size_, 642u);
  const auto [lo, hi] = std::minmax_element(row_.begin(), row_.end());
  EXPECT_GE(*hi - *lo, 60);
}

}  // namespace
}  // namespace tools::testing
