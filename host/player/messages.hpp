// What the players say: the on-screen messages and the window title (the times they give are
// time_text.hpp's).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/player/player.hpp"
#include "host/player/time_text.hpp"

namespace player {

// The name of the step that holds `record` ("Orbiting blocks", "Pause", "Closing delay").
std::string stepName(std::uint32_t record);

// The player's phase as a front end names it: "playing", "closing" (the closing delay), "ended".
std::string_view phaseName(Phase phase);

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
