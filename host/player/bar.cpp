/*
 * Turns the show's timeline and clock into the positions and texts of the bar. A position is a
 * clock time divided by kClockLengthNs; barClockAt goes the other way, from a fraction to
 * nanoseconds. Nothing is kept between calls.
 */
#include "host/player/bar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/player/messages.hpp"
#include "host/player/player.hpp"
#include "host/player/time_text.hpp"
#include "show/timeline.hpp"

namespace player {

namespace {

double fractionOf(std::int64_t clockNs) {
  return static_cast<double>(clockNs) / static_cast<double>(kClockLengthNs);
}

}  // namespace

std::uint32_t barRecords() {
  return show::kShowRecords;
}

std::vector<BarMark> barMarks() {
  std::vector<BarMark> marks;
  for (const show::Step& s : show::kTimeline) {
    // Pauses get no mark, so an index into the marks is not an index into the timeline.
    if (s.isPause()) continue;
    BarMark m;
    m.first = s.firstRecord;
    m.length = s.lengthRecords;
    m.number = s.sceneNumber;
    m.at = fractionOf(clockOf(s.firstRecord));
    m.name = std::string(s.name);
    m.title = std::to_string(s.sceneNumber) + ". " + m.name + " (" + timeOf(s.firstRecord) + ")";
    marks.push_back(std::move(m));
  }
  return marks;
}

BarStretch barClosing() {
  BarStretch c;
  c.at = fractionOf(kClosingDelayStartNs);
  c.label = "Closing";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(show::kClosingDelayNs) / 1e9);
  c.title = stepName(show::kFinalRecord) + ": the final picture held for " + seconds + " s";
  return c;
}

// The clamp keeps the knob on the bar for a clock below 0 or past the end.
double barFraction(std::int64_t clockNs) {
  return std::clamp(fractionOf(clockNs), 0.0, 1.0);
}

std::int64_t barClockAt(double fraction) {
  // Negated because every comparison with NaN is false: a plain "fraction <= 0" would let NaN
  // through to llround.
  if (!(fraction > 0)) return 0;  // also NaN
  if (fraction >= 1) return kClockLengthNs;
  return std::clamp<std::int64_t>(std::llround(fraction * static_cast<double>(kClockLengthNs)), 0,
                                  kClockLengthNs);
}

std::string barTime(std::int64_t clockNs) {
  return clockTime(clockNs) + " / " + showLength();
}

std::string barValueText(std::int64_t clockNs) {
  return clockTime(clockNs) + " of " + showLength();
}

std::string previewLabel(std::int64_t clockNs) {
  const auto record = static_cast<std::uint32_t>(recordAtClock(clockNs));
  // Before the final record the text depends on the record alone, so all moments within one record
  // share a label.
  return (record < show::kFinalRecord ? timeOf(record) : clockTime(clockNs)) + " " +
         stepName(record);
}

}  // namespace player
