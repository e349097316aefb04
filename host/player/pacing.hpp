// The wall-clock rules of every player: retrace k of the show falls at start + k / 70 s, in
// integer nanoseconds computed from k each time (no period is added up, so no rounding piles up).
//
// A wait that begins after its deadline has missed that retrace, as on the real display: it
// waits for the next deadline after now. Nothing is caught up later, and the show's work is never
// skipped. On a display slower than 70 Hz the pictures shown are spread evenly (pictureShown);
// a video at 60 or 50 frames a second takes its frames by the same rule.
//
// Times are handed in: the player's front end owns the clock (the steady clock in the window,
// performance.now() in the page), so the rules are plain arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "show/timeline.hpp"

namespace player {

inline constexpr std::int64_t kSecondNs = 1'000'000'000;
inline constexpr std::int64_t kRetracesPerSecond = show::kRetracesPerSecond;

// Nanoseconds from retrace 0 to retrace k: floor(k * 1e9 / 70).
constexpr std::int64_t retraceOffsetNs(std::int64_t k) {
  return k * kSecondNs / kRetracesPerSecond;
}

// Numbers a pacing run reports.
struct PacingSummary {
  std::uint64_t waits = 0;
  std::uint64_t missed = 0;
  std::int64_t p50Ns = 0, p99Ns = 0, maxNs = 0;
};

class RetraceClock {
 public:
  // Retrace slot 0 falls at startNs.
  explicit RetraceClock(std::int64_t startNs) : startNs_(startNs) {}

  std::int64_t deadlineNs(std::int64_t slot) const { return startNs_ + retraceOffsetNs(slot); }
  std::int64_t nextSlot() const { return slot_; }

  // The deadline the next wait sleeps to when it begins at `now`: the next slot's, or when that
  // has passed, the first one after now (the slots in between count as missed).
  std::int64_t claimDeadline(std::int64_t now);

  // Puts the next slot's deadline one period after `now` (after a pause or a seek).
  void restartAt(std::int64_t now);

  // Records how far after its deadline a wait returned.
  void recordError(std::int64_t errorNs) { errorsNs_.push_back(errorNs); }

  std::uint64_t missed() const { return missed_; }
  PacingSummary summary() const;

 private:
  std::int64_t startNs_;
  std::int64_t slot_ = 0;
  std::uint64_t missed_ = 0;
  std::vector<std::int64_t> errorsNs_;
};

// The value below which the share q (0..1) of `values` lies (nearest rank).
std::int64_t percentile(std::vector<std::int64_t> values, double q);

// The cadence of a display slower than the show, the one rule of the window and the exported
// videos at 60 or 50 frames a second. The picture of retrace slot k (counted from the start of a
// run) is up from k / 70 s to (k + 1) / 70 s. A display of R Hz, its first refresh at the start of
// the run, refreshes at m / R s and shows the picture that is up at that moment: refresh m shows
// slot floor(m * 70 / R). So of every 70 pictures it shows R, evenly spread, the first of a run
// always among them: at 60 Hz every seventh is left out (slots 6, 13, 20, ...), at 50 Hz two of
// every seven (slots 3, 6, 10, 13, ...). A display of 70 Hz or more shows every picture.

// The refreshes of a display of `refreshHz` (below 70) during the first `slots` retrace periods
// of a run: ceil(slots * R / 70).
constexpr std::int64_t refreshesDuring(std::int64_t slots, int refreshHz) {
  return (slots * refreshHz + kRetracesPerSecond - 1) / kRetracesPerSecond;
}

// The slot whose picture refresh `refresh` (0 at the start of a run) shows.
constexpr std::int64_t slotShownBy(std::int64_t refresh, int refreshHz) {
  return refresh * kRetracesPerSecond / refreshHz;
}

// Whether the picture of retrace slot `slot` is shown on a display of `refreshHz` (0: unknown,
// which like 70 Hz or more, or a variable rate, shows every picture).
constexpr bool pictureShown(std::int64_t slot, int refreshHz) {
  if (refreshHz <= 0 || refreshHz >= kRetracesPerSecond) return true;
  return refreshesDuring(slot + 1, refreshHz) > refreshesDuring(slot, refreshHz);
}

// What the statistics overlay (`i`) shows of how the pictures meet the display.
struct PresentationStats {
  int refreshHz = 0;               // the display's rate as reported; 0: not reported
  std::string path;                // how the pictures reach the screen
  std::uint64_t presented = 0;     // pictures presented
  std::uint64_t dropped = 0;       // retraces whose picture never reached the screen
  std::uint64_t shownTwice = 0;    // refreshes that showed a picture again
  std::int64_t deadlineP99Ns = 0;  // how late a picture came after its deadline, 99th percentile
  int speedEighths = 8;            // the playing speed
};

// Refreshes of a display faster than the show that showed a picture again over `slots` retrace
// periods played: at R Hz every slot is up for R / 70 refreshes.
constexpr std::int64_t refreshesRepeated(std::int64_t slots, int refreshHz) {
  if (refreshHz <= kRetracesPerSecond) return 0;
  return refreshesDuring(slots, refreshHz) - slots;
}

// The overlay's lines, short enough for 320 pixels at the smallest glyphs (36 characters), so
// the layout rule (present/overlay.hpp, wrapText) wraps them only on narrower areas.
std::vector<std::string> statisticsLines(const PresentationStats& stats);

static_assert(!pictureShown(6, 60) && pictureShown(0, 60) && pictureShown(7, 60));
static_assert(refreshesDuring(show::kShowRetraces, 60) == 3624 &&
              refreshesDuring(show::kShowRetraces, 50) == 3020);

}  // namespace player
