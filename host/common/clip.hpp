// A part of the show to export, and the moments a user names it by (host/player/time_text.hpp:
// the one reading of a moment and the one way of writing a time, which the page's links use too).
//
// A clip runs on the show's own clock of 1/70 s periods: period k (k < 4228) is the time record k
// is up; the periods after the show's last retrace are the closing delay, whose picture is the
// final record, 538 of them at 70 a second. A clip is the periods [fromPeriod, toPeriod).
#pragma once

#include <cstdint>

#include "host/player/time_text.hpp"

namespace host {

using player::endPeriodOf;
using player::formatTime;
using player::kShowLengthNs;
using player::kShowPeriods;
using player::Moment;
using player::parseMoment;
using player::periodStartNs;
using player::startPeriodOf;
using player::startTimeOf;

struct Clip {
  std::uint32_t fromPeriod = 0;
  std::uint32_t toPeriod = kShowPeriods;

  bool wholeShow() const { return fromPeriod == 0 && toPeriod == kShowPeriods; }
  friend bool operator==(const Clip&, const Clip&) = default;
};

}  // namespace host
