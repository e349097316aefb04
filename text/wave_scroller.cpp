/*
 * Runs the scroller one retrace at a time: the strip is drawn, moved two columns left, and
 * refilled at its right edge. Columns rendered in one pass therefore first show in the next. The
 * text position, phase and remaining frame count live in the machine's scroller state, the pixels
 * in its strip.
 */
#include "text/wave_scroller.hpp"

#include <algorithm>
#include <cstring>

#include "machine/machine.hpp"

namespace text {
namespace {

constexpr std::array<std::uint8_t, 136> makeScrollText() {
  std::array<std::uint8_t, 136> t{};
  std::size_t n = 0;
  auto put = [&](const char* s) {
    while (*s != 0) t[n++] = static_cast<std::uint8_t>(*s++);
  };
  auto blanks = [&](int count) {
    for (int i = 0; i < count; ++i) t[n++] = ' ';
  };
  put("It was made in 24 hours !!!");
  blanks(20);
  put("Intro ...");
  blanks(19);
  put("BIX");
  blanks(57);
  t[n] = 0;
  return t;
}

}  // namespace

const std::array<std::uint8_t, 136> kScrollText = makeScrollText();
// Pins the layout: 27 + 20 + 9 + 19 puts the 'B' at 75, and 3 + 57 more puts the zero at 135.
static_assert(makeScrollText()[134] == ' ' && makeScrollText()[135] == 0 &&
              makeScrollText()[75] == 'B');

void drawStripThroughWave(machine::Machine& m) {
  const std::uint16_t rowTerm = static_cast<std::uint16_t>(m.ScrollerState.scrollBaseRow * 320);
  for (int col = 0; col < state::kStripWidth; ++col) {
    // Modulo 65536, adding 49536 takes away 50 rows of 320: a scrollBaseRow of 50 cancels it and
    // leaves the wave entry plus one row.
    auto o = static_cast<std::uint16_t>(m.WaveTable.entry(static_cast<std::size_t>(col)) + rowTerm +
                                        49536 + 320);
    for (int r = 0; r < state::kStripRows; ++r) {
      m.vga.ScreenMemory[o] = m.ScrollStrip[static_cast<std::size_t>(r * state::kStripWidth + col)];
      o = static_cast<std::uint16_t>(o + 640);
    }
  }
}

// The single run carries columns 0 and 1 of each row into columns 318 and 319 of the row above, so
// they are cleared before the copy; otherwise old pixels would reappear at the right edge.
void shiftStripLeft(state::ScrollStrip& strip) {
  for (int r = 0; r < state::kStripRows; ++r) {
    strip[static_cast<std::size_t>(r * state::kStripWidth)] = 0;
    strip[static_cast<std::size_t>(r * state::kStripWidth + 1)] = 0;
  }
  // A forward copy of one overlapping run: each byte is read before it is overwritten.
  std::memmove(strip.data(), strip.data() + 2, strip.size() - 2);
}

void renderColumnPair(machine::Machine& m) {
  state::ScrollerState& s = m.ScrollerState;
  if (s.scrollPhase <= 3) {
    auto charAt = [&](std::size_t i) -> std::uint8_t {
      return i < s.scrollText.size() ? s.scrollText[i] : 0;
    };
    std::uint8_t ch = charAt(s.scrollCharIndex);
    // A zero, or the end of the text, restarts it at once from its first character.
    if (ch == 0) {
      s.scrollCharIndex = 0;
      ch = charAt(0);
    }
    // Phases 0 to 3 take bits 7 and 6, 5 and 4, 3 and 2, then 1 and 0.
    const int bitLeft = 7 - 2 * s.scrollPhase;
    for (int r = 0; r < state::kStripRows; ++r) {
      const std::uint8_t b = m.FontTable.row(ch, r);
      auto* row = &m.ScrollStrip[static_cast<std::size_t>(r * state::kStripWidth)];
      row[318] = ((b >> bitLeft) & 1) ? s.scrollColour : 0;
      row[319] = ((b >> (bitLeft - 1)) & 1) ? s.scrollColour : 0;
    }
  }
  // Phase 4 draws nothing, so a character takes five steps, or 10 columns.
  if (++s.scrollPhase == 5) {
    s.scrollPhase = 0;
    ++s.scrollCharIndex;
  }
}

void WaveScroller(machine::Machine& m) {
  m.vga.clearScreen();
  for (;;) {
    m.vga.waitRetraceActive();
    drawStripThroughWave(m);
    shiftStripLeft(m.ScrollStrip);
    renderColumnPair(m);
    if (--m.ScrollerState.scrollFramesLeft == 0) return;
  }
}

}  // namespace text
