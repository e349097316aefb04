// What the players say: the on-screen messages, the window title, the show's times.
#pragma once

#include <cstdint>
#include <string>

#include "host/player/player.hpp"

namespace player {

// A time on the show's clock as m:ss.cc, to the nearest hundredth ("1:03.21").
std::string clockTime(std::int64_t ns);
// The time of `record` as m:ss.cc ("0:13.66"): clockTime(clockOf(record)).
std::string timeOf(std::uint32_t record);
// The show's length with its closing delay, as m:ss.cc ("1:08.09").
std::string showLength();
// The name of the step that holds `record` ("Orbiting blocks", "Pause", "Closing delay").
std::string stepName(std::uint32_t record);

// A speed as the display says it: "1/8x", "3/4x", "1x", "1.25x", "4x".
std::string speedName(int eighths);
// The loop as the display says it: "Loop 0:07.31 - 0:15.89", "Loop from 0:07.31 ...", "Loop off".
std::string loopLine(const Loop& loop);

// The short message for `event` ("Paused 0:13.66 / 1:08.09 - Orbiting blocks - retrace 956"),
// or an empty one for an event that shows none.
std::string messageFor(Event event, const Status& status);
// The line for the player's state, as the window title and a paused display show it.
std::string stateLine(const Status& status);
// The window title: "intro - Orbiting blocks", "intro - Orbiting blocks (paused)".
std::string windowTitle(const Status& status);

}  // namespace player
