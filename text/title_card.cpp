/*
 * Draws the name once, then animates the scene purely by rewriting DAC entry 0 between retraces.
 */
#include "text/title_card.hpp"

#include "machine/machine.hpp"
#include "text/bitmap_text.hpp"

namespace text {

void TitleCard(machine::Machine& m) {
  display::Vga& vga = m.vga;
  drawString(vga, m.FontTable, kTitleName, 100, 90, 1, 1);
  auto grey = [](int level) {
    const auto l = static_cast<std::uint8_t>(level);
    return display::Rgb{l, l, l};
  };
  // Black alternates with the rising level on successive retraces, so the fade flickers: 64 levels
  // take 128 retraces.
  for (int level = 0; level <= 63; ++level) {
    vga.setDacEntry(0, grey(0));
    vga.waitNextRetrace();
    vga.setDacEntry(0, grey(level));
    vga.waitNextRetrace();
  }
  for (int i = 0; i < 128; ++i) {
    vga.waitNextRetrace();
    vga.setDacEntry(0, grey(0));
    vga.waitNextRetrace();
    vga.setDacEntry(0, grey(63));
  }
  // Ends on level 0, leaving the background black.
  for (int level = 63; level >= 0; --level) {
    vga.setDacEntry(0, grey(0));
    vga.waitNextRetrace();
    vga.setDacEntry(0, grey(level));
    vga.waitNextRetrace();
  }
}

}  // namespace text
