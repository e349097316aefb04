// The page's links to a moment of the show: the part of its address after '#', "t=TIME" (a time
// in any form --from takes: 35.71, 0:35.71, 35.71s, 0m35.71s, r2500) or "r=RECORD". A link names
// the record that `intro --record ... --from TIME` starts at (the record up at that moment: the
// time is floored to its retrace, and a moment in the closing delay is its picture, the final
// record), so the page and the program read a moment the same way. A link that names none says why,
// in a line for the page to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct LinkReading {
  std::optional<std::uint32_t> record;  // the record the link opens
  std::string problem;                  // or what is wrong with it (empty for no link at all)
  // A time in the closing delay, past its start: the moment on the show's one clock (the final
  // record with that much of the delay gone), at most the show's length; else 0.
  std::uint64_t delayClockNs = 0;
};

// `fragment` is the address's part after '#', as the browser gives it (percent-escapes are read).
// An empty fragment is no link: no record and no problem.
LinkReading readLink(std::string_view fragment);

// The fragment of a link to `record`, in the program's time form: "t=0:35.72".
std::string linkTo(std::uint32_t record);
// The fragment of a link to the moment on screen: linkTo(record), or in the closing delay its time
// on the show's clock to the nearest hundredth ("t=1:03.40"), which opens that moment again.
std::string linkToMoment(std::uint32_t record, std::uint64_t clockNs);

// readLink's answer for the page: {"record":2499}, {"record":4228,"clockMs":63400.000000} (a time
// in the closing delay), {"problem":"..."} or {}.
std::string readLinkJson(std::string_view fragment);

}  // namespace web
