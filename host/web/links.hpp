// The page's links to a moment of the show: the part of its address after '#', "t=TIME" (a time
// in any form --from takes: 35.71, 0:35.71, r2500) or "r=RECORD". A link names the record that
// `intro --record ... --from TIME` starts at (the record up at that moment: the time is floored to
// its retrace, and a moment in the closing delay is its picture, the final record), so the page
// and the program read a moment the same way. A link that names none says why, in a line for the
// page to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct LinkReading {
  std::optional<std::uint32_t> record;  // the record the link opens
  std::string problem;                  // or what is wrong with it (empty for no link at all)
};

// `fragment` is the address's part after '#', as the browser gives it (percent-escapes are read).
// An empty fragment is no link: no record and no problem.
LinkReading readLink(std::string_view fragment);

// The fragment of a link to `record`, in the program's time form: "t=0:35.72".
std::string linkTo(std::uint32_t record);

// readLink's answer for the page: {"record":2499}, {"problem":"..."} or {}.
std::string readLinkJson(std::string_view fragment);

}  // namespace web
