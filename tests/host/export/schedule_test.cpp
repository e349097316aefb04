// Which record each frame of a video shows: the moments a user names a part of the show by, the
// cadence of a slower display, and the frames of a part of the show at 70, 60 and 50 a second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/clip.hpp"
#include "host/export/frame_schedule.hpp"
#include "host/player/pacing.hpp"
#include "show/timeline.hpp"

namespace {

using exporter::FrameSchedule;

TEST(Moment, ReadsSecondsMinutesAndRecordsExactly) {
  struct Case {
    const char* text;
    bool isRecord;
    std::uint64_t value;  // the record, or the time in nanoseconds
  };
  const Case cases[] = {
      {"35.7", false, 35'700'000'000},
      {"0:35.7", false, 35'700'000'000},
      {"1:02", false, 62'000'000'000},
      {"1:02.25", false, 62'250'000'000},
      {"0", false, 0},
      {".5", false, 500'000'000},
      {"12.", false, 12'000'000'000},
      {"0.000000001", false, 1},
      {"68.089557", false, 68'089'557'000},
      {"r2493", true, 2493},
      {"R0", true, 0},
      {"r4228", true, 4228},
      // With letters, as YouTube writes a moment.
      {"35.7s", false, 35'700'000'000},
      {"35s", false, 35'000'000'000},
      {"1m2s", false, 62'000'000'000},
      {"1m2.25s", false, 62'250'000'000},
      {"1m", false, 60'000'000'000},
      {"62s", false, 62'000'000'000},
      {"0m35.71s", false, 35'710'000'000},
      {"1h", false, 3'600'000'000'000},
      {"1h2m3s", false, 3'723'000'000'000},
      {".5s", false, 500'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto m = host::parseMoment(c.text);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->record.has_value(), c.isRecord);
    EXPECT_EQ(c.isRecord ? std::uint64_t(*m->record) : m->ns, c.value);
  }
  for (const char* bad : {"",    ".",     "abc",     "r",    "r-1",          "r2.5",    "-3",
                          "+3",  "1e3",   "35.7.1",  "35,7", "0:5",          "0:60",    "0:5.5",
                          "1:",  ":30",   "0:35.7s", " 35",  "1.0000000001", "1:02:03", "s",
                          "m",   "2s1m",  "1m1m",    "1.5m", "1m60s",        "1h60m",   "1m2",
                          "35S", "1m 2s", "m2s",     "1ms",  "35.7.1s",      "1d"}) {
    EXPECT_FALSE(host::parseMoment(bad).has_value()) << bad;
  }
}

TEST(Moment, StartsInThePeriodUpThenAndEndsAfterTheLastOneBegun) {
  struct Case {
    const char* text;
    std::uint64_t start;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"35.7", 2499, 2499},       // on a period's start
      {"35.71", 2499, 2500},      // within period 2499
      {"r2493", 2493, 2493},      // record N is period N
      {"0", 0, 0},                //
      {"60.4", 4228, 4228},       // the final record, where the closing delay begins
      {"68.0857", 4765, 4766},    // within the last period at 70 a second
      {"68.089557", 4766, 4766},  // the very end of the closing delay: the end of the show
      {"68.09", 4766, 4767},      // past the end (the options refuse it)
      {"35.71s", 2499, 2500},     // the letters change nothing
      {"1m0.4s", 4228, 4228},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto m = host::parseMoment(c.text);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(host::startPeriodOf(*m), c.start);
    EXPECT_EQ(host::endPeriodOf(*m), c.end);
  }
  EXPECT_EQ(host::kShowPeriods, 4766U);
  EXPECT_EQ(host::formatTime(host::kShowLengthNs), "1:08.09");
  EXPECT_EQ(host::formatTime(5'714'285'714), "0:05.71");
  EXPECT_EQ(host::formatTime(0), "0:00.00");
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
      if (!player::pictureShown(k, c.hz)) leftOut.push_back(k);
    EXPECT_EQ(leftOut, c.leftOut);
    // The same ones again 70 slots later.
    for (int k = 0; k < 70; ++k)
      EXPECT_EQ(player::pictureShown(k, c.hz), player::pictureShown(k + 70, c.hz)) << k;
  }
}

struct ScheduleCase {
  const char* label;
  host::Clip clip;
  int fps;
  std::uint32_t frames;
  std::uint32_t firstRecord;
  std::uint32_t lastRecord;
  std::uint32_t finalFrames;  // the frames of the final record
};

const ScheduleCase kSchedules[] = {
    // The whole show: every retrace, or the 60 Hz / 50 Hz display's pictures, then the closing
    // delay's 7.69 s.
    {"whole show at 70", {0, 4766}, 70, 4228 + 538, 0, 4228, 538},
    {"whole show at 60", {0, 4766}, 60, 3624 + 461, 0, 4228, 461},
    {"whole show at 50", {0, 4766}, 50, 3020 + 384, 0, 4228, 384},
    // Records 2493 to 2599.
    {"records at 70", {2493, 2600}, 70, 107, 2493, 2599, 0},
    // 107 periods at 60: ceil(107 * 6 / 7) = 92 frames, the last at 2493 + floor(91 * 7 / 6).
    {"records at 60", {2493, 2600}, 60, 92, 2493, 2599, 0},
    {"records at 50", {2493, 2600}, 50, 77, 2493, 2599, 0},
    // Seven periods at 60: the seventh is the one left out.
    {"seven at 60", {100, 107}, 60, 6, 100, 105, 0},
    // The last scene and the whole closing delay.
    {"zoom to the end at 60", {4032, 4766}, 60, 168 + 461, 4032, 4228, 461},
    // Into the closing delay only: 216 periods of it are 185 frames at 60.
    {"inside the closing delay", {4550, 4766}, 60, 185, 4228, 4228, 185},
    {"part of the closing delay", {4228, 4300}, 70, 72, 4228, 4228, 72},
    {"one period at 50", {4765, 4766}, 50, 1, 4228, 4228, 1},
};

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, GivesEachFrameTheRecordUpAtItsTime) {
  const ScheduleCase& c = GetParam();
  const FrameSchedule schedule(c.clip, c.fps);
  ASSERT_EQ(schedule.frameCount(), c.frames);
  EXPECT_EQ(schedule.recordOf(0), c.firstRecord);
  EXPECT_EQ(schedule.recordOf(c.frames - 1), c.lastRecord);
  EXPECT_EQ(schedule.lastRecord(), c.lastRecord);
  EXPECT_EQ(schedule.framesOf(show::kFinalRecord).count(), c.finalFrames);
  // Frame j is up from j / fps s after the start of the part: it shows the record up at that
  // moment, record A + floor(j * 70 / fps), until the closing delay.
  const std::uint32_t showFrames = c.frames - c.finalFrames;
  for (std::uint32_t j = 0; j < c.frames; ++j) {
    const std::uint32_t expected =
        j < showFrames ? c.clip.fromPeriod + j * 70 / std::uint32_t(c.fps) : show::kFinalRecord;
    ASSERT_EQ(schedule.recordOf(j), expected) << "frame " << j;
  }
  // Each record's frames are the frames that show it, in order, with none left over.
  std::uint32_t next = 0;
  for (std::uint32_t r = 0; r <= show::kFinalRecord; ++r) {
    const exporter::FrameRange range = schedule.framesOf(r);
    if (range.empty()) continue;
    ASSERT_EQ(range.first, next) << "record " << r;
    for (std::uint32_t j = range.first; j < range.end; ++j)
      ASSERT_EQ(schedule.recordOf(j), r) << "record " << r << ", frame " << j;
    next = range.end;
  }
  EXPECT_EQ(next, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Parts, Schedule, ::testing::ValuesIn(kSchedules), [](const auto& info) {
  std::string name = info.param.label;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(Schedule, LastsAsLongAtEveryRate) {
  for (int fps : {70, 60, 50}) {
    const FrameSchedule schedule(host::Clip{}, fps);
    EXPECT_NEAR(double(schedule.lengthNs()) / 1e9, double(host::kShowLengthNs) / 1e9, 0.5 / fps)
        << fps;
  }
}

}  // namespace
