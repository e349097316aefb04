// The show's times as both editions write and read them: m:ss.cc for a record, a length or a
// link, and the moments a user names (`--from`, `--to`, a page's #t= link) read by one rule.
//
// The show runs on its own clock of 1/70 s periods: period k (k < 4228) is the time record k is
// up; the periods after the show's last retrace are the closing delay, whose picture is the final
// record, 538 of them at 70 a second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "show/timeline.hpp"

namespace player {

// The show's length in periods (4766: 4228 records, then the closing delay) and in time (the
// retraces at 70 a second, then the closing delay's own length: 68.089557 s).
inline constexpr std::uint32_t kShowPeriods =
    show::kShowRetraces + show::closingDelayFrames(show::kRetracesPerSecond);
inline constexpr std::uint64_t kShowLengthNs = show::kShowLengthNs;

// The time period `period` begins at, in nanoseconds, rounded down.
constexpr std::uint64_t periodStartNs(std::uint64_t period) {
  return period * 1'000'000'000ULL / show::kRetracesPerSecond;
}

// A time as minutes, seconds and hundredths, to the nearest hundredth: "1:08.09".
std::string formatTime(std::uint64_t ns);
// A time on the show's clock as formatTime writes it; a moment before the start is 0:00.00.
inline std::string clockTime(std::int64_t ns) {
  return formatTime(ns < 0 ? 0 : static_cast<std::uint64_t>(ns));
}
// The time record `record` comes up, as formatTime writes it ("0:13.66" for record 956).
std::string timeOf(std::uint32_t record);
// The show's length with its closing delay ("1:08.09").
std::string showLength();

// A moment as a user writes it: seconds ("35.7"), minutes and seconds ("0:35.7", "1:02"), the
// same with letters as YouTube writes them ("35.7s", "1m2s", "1m"), or a record ("r2493"). Times
// are read exactly (to the nanosecond). The program's --from and --to and the page's #t= links
// all read a moment here, and startPeriodOf picks its record, so they agree.
struct Moment {
  std::optional<std::uint32_t> record;  // "rN"
  std::uint64_t ns = 0;                 // otherwise: the time from the start of the show
};

// The moment `text` names, or nothing when it is none of the three forms.
std::optional<Moment> parseMoment(std::string_view text);

// Where a part that starts at `m` starts: the period up at that moment (record N: period N).
std::uint64_t startPeriodOf(const Moment& m);
// Where a part that ends at `m` ends: after the last period that has begun by then (record N:
// before period N). Either may lie beyond the show; the caller checks.
std::uint64_t endPeriodOf(const Moment& m);

// The time a link or a part names period `period` by: the first hundredth of a second that lies
// within it ("0:35.72" for period 2500, which begins at 35.714 s). A period (1/70 s) is longer
// than a hundredth, so there always is one, and startPeriodOf(*parseMoment(startTimeOf(p))) is p
// again; formatTime's nearest hundredth can lie in the period before.
std::string startTimeOf(std::uint64_t period);

}  // namespace player
