// The wave scroller: a line of text moves right to left, two pixels a step, through a 320x16
// off-screen strip whose columns are placed on the screen by the wave table, strip rows on every
// other screen row. The wave never moves; only the strip's content travels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace show {
struct Context;
}

namespace text {

inline constexpr int kStripWidth = 320;
inline constexpr int kStripRows = 16;
using ScrollStrip = std::array<std::uint8_t, kStripWidth * kStripRows>;
static_assert(sizeof(ScrollStrip) == 5120);

struct ScrollerState {
  std::span<const std::uint8_t> scrollText{};  // ends at its first zero byte
  std::uint16_t scrollFramesLeft = 600;
  std::uint16_t scrollCharIndex = 0;
  std::uint8_t scrollPhase = 0;
  std::uint8_t scrollColour = 14;
  std::uint16_t scrollBaseRow = 50;
};

// "It was made in 24 hours !!!", 20 blanks, "Intro ...", 19 blanks, "BIX", 57 blanks, zero.
extern const std::array<std::uint8_t, 136> kScrollText;

// Copies the whole strip to the screen: column c starts at wave entry c plus the base-row term
// and one row, strip rows 640 bytes apart, all offsets modulo 65536.
void drawStripThroughWave(show::Context& c);
// Moves the strip two columns left as one 5120-byte run (columns 0 and 1 of every row cleared
// first); the strip's last two bytes keep their values.
void shiftStripLeft(ScrollStrip& strip);
// Fills strip columns 318 and 319 with the next two glyph columns (or leaves the gap) and moves
// the text position on.
void renderColumnPair(show::Context& c);

void WaveScroller(show::Context& c);

}  // namespace text
