// The show's timeline, the one place where hosts, tests and tools learn when what plays.
//
// Records. The show waits for the retrace 4228 times; record r is the picture and colour table
// of its r-th wait (the first is record 0), and one more record, the final one (4228), is the
// black picture that the closing delay holds. Every step below (a scene, or a pause between two
// scenes) covers the records of its own waits: a scene's first record is the picture at its
// first wait, so for most scenes it is the picture before their first frame reaches the screen.
//
// The closing delay is a count, not a number of retraces: how long it takes depends on the
// processor. Every host gives it the length it had on the machines the show was made for, a
// 33 MHz 386 on which one turn of the count's loop takes 11 clocks: 7.689557 s.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "show/scene_list.hpp"

namespace show {

// The display's retrace rate, the show's only clock.
inline constexpr std::uint32_t kRetracesPerSecond = 70;

// One step of the show: a scene or a pause.
struct Step {
  std::string_view key;   // "title", "scroller", "orbit", ...; empty for a pause
  std::string_view name;  // "Title card", ...; "Pause" for a pause
  int sceneNumber = 0;    // 1..7 in the order the scenes play; 0 for a pause
  std::uint32_t firstRecord = 0;
  std::uint32_t lengthRecords = 0;

  constexpr bool isPause() const { return sceneNumber == 0; }
  // The first record after the step.
  constexpr std::uint32_t endRecord() const { return firstRecord + lengthRecords; }
  constexpr bool contains(std::uint32_t record) const {
    return record >= firstRecord && record < endRecord();
  }
};

namespace timeline_detail {

// The steps: each scene of the list (show/scene_list.hpp), then its pause if it has one; each
// first record is the end of the step before.
constexpr std::size_t stepCount() {
  std::size_t n = 0;
  for (const Scene& s : kScenes) n += s.pauseAfterRetraces > 0 ? 2 : 1;
  return n;
}

template <std::size_t N>
constexpr std::array<Step, N> laidEndToEnd() {
  std::array<Step, N> steps{};
  std::size_t at = 0;
  std::uint32_t record = 0;
  int number = 0;
  for (const Scene& s : kScenes) {
    steps[at++] = Step{s.key, s.name, ++number, record, s.lengthRecords};
    record += s.lengthRecords;
    if (s.pauseAfterRetraces == 0) continue;
    steps[at++] = Step{{}, "Pause", 0, record, s.pauseAfterRetraces};
    record += s.pauseAfterRetraces;
  }
  return steps;
}

}  // namespace timeline_detail

// The steps in the order they play: the scenes, numbered 1, 2, ... in that order, and the pauses
// between them. The scroller's length is its steps (each waits once).
inline constexpr std::array<Step, timeline_detail::stepCount()> kTimeline =
    timeline_detail::laidEndToEnd<timeline_detail::stepCount()>();

inline constexpr int kSceneCount = static_cast<int>(kScenes.size());

// The retrace waits of the whole show (4228), its records (4229: one a wait and the final one),
// and the final record's number (4228).
inline constexpr std::uint32_t kShowRetraces = kTimeline.back().endRecord();
inline constexpr std::uint32_t kShowRecords = kShowRetraces + 1;
inline constexpr std::uint32_t kFinalRecord = kShowRetraces;

// The step that holds `record`; nullptr for the final record and beyond, which belong to the
// closing delay.
constexpr const Step* stepAt(std::uint32_t record) {
  for (const Step& s : kTimeline)
    if (s.contains(record)) return &s;
  return nullptr;
}

// The scene with this key ("title", ..., "zoom"), or nullptr.
constexpr const Step* sceneByKey(std::string_view key) {
  for (const Step& s : kTimeline)
    if (!s.isPause() && s.key == key) return &s;
  return nullptr;
}

// Scene 1..7, or nullptr.
constexpr const Step* sceneByNumber(int number) {
  for (const Step& s : kTimeline)
    if (!s.isPause() && s.sceneNumber == number) return &s;
  return nullptr;
}

// The closing delay: the count of its empty loop, and the time that count took on a 33 MHz 386.
inline constexpr std::uint32_t kClosingDelayCount = 0x015FFFFF;
inline constexpr std::uint64_t kClosingDelayClocksPerTurn = 11;
inline constexpr std::uint64_t kClosingDelayProcessorHz = 33'000'000;
inline constexpr std::uint64_t kClosingDelayNs =
    kClosingDelayCount * kClosingDelayClocksPerTurn * 1'000'000'000ULL / kClosingDelayProcessorHz;

// The show's one clock: its retraces at 70 a second (the final record comes up at 60.4 s), then
// the closing delay, 68.089557 s in all.
inline constexpr std::uint64_t kClosingDelayStartNs =
    std::uint64_t{kShowRetraces} * 1'000'000'000ULL / kRetracesPerSecond;
inline constexpr std::uint64_t kShowLengthNs = kClosingDelayStartNs + kClosingDelayNs;

// The closing delay in frames at `framesPerSecond`, rounded to the nearest frame (a half frame
// up): 538 at 70, 461 at 60, 384 at 50.
constexpr std::uint32_t closingDelayFrames(std::uint32_t framesPerSecond) {
  return static_cast<std::uint32_t>((kClosingDelayNs * framesPerSecond + 500'000'000ULL) /
                                    1'000'000'000ULL);
}

static_assert(kShowRetraces == 4228 && kShowRecords == 4229 && kTimeline.size() == 13);
static_assert(kClosingDelayNs == 7'689'557'000ULL);
static_assert(kClosingDelayStartNs == 60'400'000'000ULL && kShowLengthNs == 68'089'557'000ULL);
static_assert(closingDelayFrames(70) == 538 && closingDelayFrames(60) == 461 &&
              closingDelayFrames(50) == 384);
static_assert(sceneByNumber(kSceneCount) == &kTimeline.back() &&
              sceneByNumber(kSceneCount + 1) == nullptr);

}  // namespace show
