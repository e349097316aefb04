// Which record each frame of a video shows: the frames of a part of the show at 70, 60 and 50 a
// second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/clip.hpp"
#include "host/export/frame_schedule.hpp"
#include "show/timeline.hpp"

namespace {

using exporter::FrameSchedule;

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
