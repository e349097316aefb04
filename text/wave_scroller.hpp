// The wave scroller: a line of text moves right to left, two pixels a step, through a 320x16
// off-screen strip whose columns are placed on the screen by the wave table, strip rows on every
// other screen row. The wave never moves; only the strip's content travels.
#pragma once

#include <array>
#include <cstdint>

#include "state/scroller_state.hpp"

namespace machine {
struct Machine;
}

namespace text {

// "It was made in 24 hours !!!", 20 blanks, "Intro ...", 19 blanks, "BIX", 57 blanks, zero.
extern const std::array<std::uint8_t, 136> kScrollText;

// Copies the whole strip to the screen: column c starts at wave entry c plus the base-row term
// and one row, strip rows 640 bytes apart, all offsets modulo 65536.
void drawStripThroughWave(machine::Machine& m);
// Moves the strip two columns left as one 5120-byte run (columns 0 and 1 of every row cleared
// first); the strip's last two bytes keep their values.
void shiftStripLeft(state::ScrollStrip& strip);
// Fills strip columns 318 and 319 with the next two glyph columns (or leaves the gap) and moves
// the text position on.
void renderColumnPair(machine::Machine& m);

void WaveScroller(machine::Machine& m);

}  // namespace text
