// The show's clock on the wall clock: the retrace deadlines, the percentiles of the pacing report,
// and the cadence of pictures on displays slower than 70 Hz (which a 60 or 50 fps video takes too).
#include "host/player/pacing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace player {
namespace {

TEST(RetraceClock, DeadlinesAreComputedFromTheRetraceNumber) {
  EXPECT_EQ(retraceOffsetNs(0), 0);
  EXPECT_EQ(retraceOffsetNs(1), 14'285'714);
  EXPECT_EQ(retraceOffsetNs(70), 1'000'000'000);  // no truncated period added up
  EXPECT_EQ(retraceOffsetNs(4228), 60'400'000'000);
  EXPECT_EQ(retraceOffsetNs(4229), 60'414'285'714);
  RetraceClock clock(5'000);
  std::int64_t now = 0;
  for (int k = 0; k < 200; ++k) {
    const std::int64_t d = clock.claimDeadline(now);
    ASSERT_EQ(d, 5'000 + retraceOffsetNs(k));
    now = d + 1'000;  // the show's work takes a microsecond
  }
  EXPECT_EQ(clock.missed(), 0u);
}

TEST(RetraceClock, ALateWaitWaitsForTheNextDeadlineAfterNow) {
  RetraceClock clock(0);
  EXPECT_EQ(clock.claimDeadline(0), 0);
  // The next wait begins 2.5 periods late: slots 1 and 2 are gone, slot 3 is next.
  const std::int64_t late = retraceOffsetNs(3) - 100;
  EXPECT_EQ(clock.claimDeadline(late), retraceOffsetNs(3));
  EXPECT_EQ(clock.missed(), 2u);
  // Exactly on a deadline is too late for it.
  EXPECT_EQ(clock.claimDeadline(retraceOffsetNs(4) + 1), retraceOffsetNs(5));
  EXPECT_EQ(clock.missed(), 3u);
  // After a pause, the next slot falls one period after the moment the show goes on.
  clock.restartAt(1'000'000'000'000);
  EXPECT_EQ(clock.claimDeadline(1'000'000'000'000), 1'000'000'000'000 + retraceOffsetNs(1));
  EXPECT_EQ(clock.missed(), 3u);
}

TEST(Pacing, PercentilesByNearestRank) {
  std::vector<std::int64_t> v;
  for (int i = 100; i >= 1; --i) v.push_back(i);
  EXPECT_EQ(percentile(v, 0.50), 50);
  EXPECT_EQ(percentile(v, 0.99), 99);
  EXPECT_EQ(percentile(v, 1.0), 100);
  EXPECT_EQ(percentile({7}, 0.99), 7);
  EXPECT_EQ(percentile({}, 0.5), 0);
}

TEST(Pacing, SlowDisplaysLeaveOutPicturesEvenly) {
  for (const int hz : {60, 50, 30, 24, 69, 1}) {
    int shown = 0;
    int longestRun = 0;
    int run = 0;
    for (int k = 0; k < 70 * 10; ++k) {
      if (pictureShown(k, hz)) {
        ++shown;
        run = 0;
      } else {
        longestRun = std::max(longestRun, ++run);
      }
      // In every second, exactly `hz` pictures.
      if ((k + 1) % 70 == 0) {
        EXPECT_EQ(shown, hz * (k + 1) / 70) << hz << " Hz";
      }
    }
    // Never more left out in a row than the ratio needs.
    EXPECT_LE(longestRun, (70 - hz + hz - 1) / hz) << hz << " Hz";
  }
  for (const int hz : {0, 70, 75, 144, 240})
    for (int k = 0; k < 140; ++k) ASSERT_TRUE(pictureShown(k, hz)) << hz;
  // At 60 Hz, one of every seven is left out: the gaps are seven apart.
  int last = -1;
  for (int k = 0; k < 700; ++k) {
    if (!pictureShown(k, 60)) {
      if (last >= 0) {
        EXPECT_EQ(k - last, 7);
      }
      last = k;
    }
  }
}

// The pictures a display of 60 or 50 Hz shows of the first fourteen, the first always among them.
TEST(Cadence, ShowsTheFirstPictureAndLeavesOutTheSameOnesInEverySeventy) {
  struct Case {
    int hz;
    std::vector<int> leftOut;  // of slots 0..13
  };
  const Case cases[] = {{60, {6, 13}}, {50, {3, 6, 10, 13}}, {70, {}}, {0, {}}, {144, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz");
    std::vector<int> leftOut;
    for (int k = 0; k < 14; ++k)
      if (!pictureShown(k, c.hz)) leftOut.push_back(k);
    EXPECT_EQ(leftOut, c.leftOut);
    // The same ones again 70 slots later.
    for (int k = 0; k < 70; ++k) EXPECT_EQ(pictureShown(k, c.hz), pictureShown(k + 70, c.hz)) << k;
  }
}

}  // namespace
}  // namespace player
