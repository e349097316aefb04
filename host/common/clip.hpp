// A part of the show to export, and the moments a user names it by.
//
// A clip runs on the show's own clock of 1/70 s periods: period k (k < 4228) is the time record k
// is up; the periods after the show's last retrace are the closing delay, whose picture is the
// final record, 538 of them at 70 a second. A clip is the periods [fromPeriod, toPeriod).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "show/timeline.hpp"

namespace host {

// The show's length in periods (4766: 4228 records, then the closing delay) and in time (the
// retraces at 70 a second, then the closing delay's own length: 68.089557 s).
inline constexpr std::uint32_t kShowPeriods =
    show::kShowRetraces + show::closingDelayFrames(show::kRetracesPerSecond);
inline constexpr std::uint64_t kShowLengthNs = show::kShowLengthNs;

struct Clip {
  std::uint32_t fromPeriod = 0;
  std::uint32_t toPeriod = kShowPeriods;

  bool wholeShow() const { return fromPeriod == 0 && toPeriod == kShowPeriods; }
  friend bool operator==(const Clip&, const Clip&) = default;
};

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

// Where a clip that starts at `m` starts: the period up at that moment (record N: period N).
std::uint64_t startPeriodOf(const Moment& m);
// Where a clip that ends at `m` ends: after the last period that has begun by then (record N:
// before period N). Either may lie beyond the show; the caller checks.
std::uint64_t endPeriodOf(const Moment& m);

// A time as minutes, seconds and hundredths: "1:08.09".
std::string formatTime(std::uint64_t ns);

// The time a link or a clip names period `period` by: the first hundredth of a second that lies
// within it, as minutes, seconds and hundredths ("0:35.72" for period 2500, which begins at
// 35.714 s). A period (1/70 s) is longer than a hundredth, so there always is one, and
// startPeriodOf(*parseMoment(startTimeOf(p))) is p again; formatTime's nearest hundredth can lie in
// the period before.
std::string startTimeOf(std::uint64_t period);

// The time period `period` begins at, in nanoseconds, rounded down.
constexpr std::uint64_t periodStartNs(std::uint64_t period) {
  return period * 1'000'000'000ULL / show::kRetracesPerSecond;
}

}  // namespace host
