// The show's timeline: its lookups, the closing delay's length, and each scene's length against
// the scene's own routine run alone on a fresh machine. (The whole run's records against the
// timeline are checked in show_test.cpp.)
#include "show/timeline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.hpp"
#include "show/scene_list.hpp"

namespace {

TEST(Timeline, FindsTheStepOfEachRecordUpToTheFinalOne) {
  struct Case {
    std::uint32_t record;
    const char* name;  // nullptr: no step (the closing delay's record and beyond)
    int sceneNumber;
    std::uint32_t firstRecord;
  };
  const Case cases[] = {
      {0, "Title card", 1, 0},
      {511, "Title card", 1, 0},
      {512, "Pause", 0, 512},
      {531, "Pause", 0, 512},
      {532, "Wave scroller", 2, 532},
      {1131, "Wave scroller", 2, 532},
      {1132, "Pause", 0, 1132},
      {1252, "Orbiting blocks", 3, 1252},
      {1872, "Palette cycling", 4, 1872},
      {2492, "Rotating dot grid", 5, 2492},
      {2891, "Rotating dot grid", 5, 2492},
      {2892, "Pause", 0, 2892},
      {3012, "Point-light logo", 6, 3012},
      {4031, "Pause", 0, 3912},
      {4032, "Zoom", 7, 4032},
      {4227, "Zoom", 7, 4032},
      {4228, nullptr, 0, 0},
      {100000, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.record));
    const show::Step* step = show::stepAt(c.record);
    if (c.name == nullptr) {
      EXPECT_EQ(step, nullptr);
      continue;
    }
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->name, c.name);
    EXPECT_EQ(step->sceneNumber, c.sceneNumber);
    EXPECT_EQ(step->isPause(), c.sceneNumber == 0);
    EXPECT_EQ(step->firstRecord, c.firstRecord);
    EXPECT_TRUE(step->contains(c.record));
  }
  EXPECT_EQ(show::kShowRetraces, 4228U);
  EXPECT_EQ(show::kShowRecords, 4229U);
  EXPECT_EQ(show::kFinalRecord, 4228U);
}

TEST(Timeline, FindsEachSceneOfTheListByItsKeyAndByItsNumber) {
  for (int n = 1; n <= show::kSceneCount; ++n) {
    const show::Scene& scene = show::kScenes[std::size_t(n - 1)];
    const show::Step* byKey = show::sceneByKey(scene.key);
    ASSERT_NE(byKey, nullptr) << scene.key;
    EXPECT_EQ(byKey, show::sceneByNumber(n)) << n;
    EXPECT_EQ(byKey->sceneNumber, n);
    EXPECT_EQ(byKey->key, scene.key);
    EXPECT_EQ(byKey->name, scene.name);
  }
  // Pauses have no key and no number; nothing else is a scene.
  EXPECT_EQ(show::sceneByKey(""), nullptr);
  EXPECT_EQ(show::sceneByKey("Zoom"), nullptr);
  EXPECT_EQ(show::sceneByNumber(0), nullptr);
  EXPECT_EQ(show::sceneByNumber(show::kSceneCount + 1), nullptr);
}

TEST(ClosingDelay, LastsTheLoopsTimeOnA33MHz386InWholeFrames) {
  // 23,068,671 turns of 11 clocks at 33 MHz: 7.69 s, 538.27 periods of 1/70 s.
  EXPECT_EQ(show::kClosingDelayNs, 7'689'557'000U);
  const double seconds = 23068671.0 * 11 / 33e6;
  const struct {
    std::uint32_t framesPerSecond, frames;
  } cases[] = {{70, 538}, {60, 461}, {50, 384}};
  for (const auto& c : cases) {
    EXPECT_EQ(show::closingDelayFrames(c.framesPerSecond), c.frames) << c.framesPerSecond;
    EXPECT_NEAR(show::closingDelayFrames(c.framesPerSecond) / double(c.framesPerSecond), seconds,
                0.5 / c.framesPerSecond)
        << c.framesPerSecond;
  }
}

// Counts the retrace waits of whatever runs; the closing delay is never announced by a scene.
class WaitCounter final : public display::RetraceHost {
 public:
  void retraceStarts(const display::RetraceView& view) override {
    EXPECT_EQ(view.retraceIndex, waits);
    ++waits;
  }
  void closingDelayStarts(const display::RetraceView&) override { ++closingDelays; }
  std::uint32_t waits = 0;
  int closingDelays = 0;
};

// Each scene of the list (show/scene_list.hpp), as the sequence plays it, on a fresh machine of its
// own: a new scene is tested here by its entry alone.
TEST(Timeline, EachSceneAloneOnAFreshMachineWaitsExactlyItsLength) {
  for (const show::Scene& scene : show::kScenes) {
    SCOPED_TRACE(std::string(scene.key));
    const show::Step* step = show::sceneByKey(scene.key);
    ASSERT_NE(step, nullptr);
    auto m = std::make_unique<machine::Machine>();
    WaitCounter counter;
    m->vga.attach(&counter);
    scene.play(*m);
    EXPECT_EQ(counter.waits, step->lengthRecords);
    EXPECT_EQ(counter.closingDelays, 0);
  }
}

}  // namespace
