/*
 * Runs a feedback loop between the screen and the work buffer: the screen is copied out, three
 * blocks of cloud bytes are pasted over the copy, and the scaled blit writes the result back,
 * where the next frame picks it up. ShowState carries the angles, radii and last position between
 * the calls, so angles and radii must be set before the first paste.
 */
#include "scenes/orbit_feedback.hpp"

#include <algorithm>

#include "display/blit.hpp"
#include "display/buffers.hpp"
#include "display/pixels.hpp"
#include "machine/machine.hpp"
#include "numbers/ext.hpp"
#include "numbers/trig.hpp"

namespace scenes {

void copyOrbitBlock(machine::Machine& m, std::int16_t angle, std::int16_t cx, std::int16_t cy,
                    std::uint16_t sourceBase, std::uint16_t n) {
  state::ShowState& s = m.ShowState;
  using numbers::Ext;
  // Dividing before multiplying fixes where the two roundings fall; regrouping could change the
  // last bits and, near a half, the rounded position.
  const Ext radians = Ext::pi() / Ext::fromInt(s.degreeDivisor) * Ext::fromInt(angle);
  Ext sn;
  Ext cs;
  sinCos(radians, sn, cs);
  s.posX = numbers::nearest(sn * Ext::fromInt(s.radiusX));
  s.posY = numbers::nearest(cs * Ext::fromInt(s.radiusY));
  // At angle 0, sine 0 and cosine 1 put block 1 at (160, 150): 150 * 320 + 160 = 48160.
  const auto dest = static_cast<std::uint16_t>((cy + s.posY) * 320 + cx + s.posX);
  const auto source = static_cast<std::uint16_t>(sourceBase + n);
  for (int j = 0; j < 32; ++j) {
    for (int b = 0; b < 32; ++b) {
      // The source window always lies inside the stored picture in the show; an offset past it
      // would read nothing and write nothing.
      const std::size_t from = std::size_t{source} + 320 * j + b;
      if (from >= m.CloudPicture.size()) continue;
      m.WorkBuffer[static_cast<std::uint16_t>(dest + 320 * j + b)] = m.CloudPicture[from];
    }
  }
}

void pasteOrbitBlocks(machine::Machine& m, std::uint16_t n) {
  const state::ShowState& s = m.ShowState;
  display::copyScreenToWork(m.vga.ScreenMemory, m.WorkBuffer);
  copyOrbitBlock(m, s.orbitAngle1, 160, 100, 10200, n);
  copyOrbitBlock(m, s.orbitAngle2, 150, 90, 20200, n);
  copyOrbitBlock(m, s.orbitAngle3, 170, 120, 20200, n);
}

void OrbitFeedbackScene(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  // Changes the stored picture itself, so later readers find no zero bytes left by it.
  std::replace(m.CloudPicture.begin(), m.CloudPicture.end(), std::uint8_t{0}, std::uint8_t{1});
  s.lineX1 = 20;
  s.lineY1 = 30;
  s.lineX2 = 160;
  s.lineY2 = 170;
  s.lineColour = 2;
  display::drawLine(s, m.vga.ScreenMemory);
  display::buildFirePalette(m.PaletteBuffer);
  display::uploadPaletteBuffer(m.PaletteBuffer, m.vga);
  s.radiusX = 70;
  s.radiusY = 50;
  s.orbitAngle1 = 0;
  s.orbitAngle2 = 80;
  s.orbitAngle3 = 170;
  // n also places the source windows, which slide back one byte a frame.
  for (std::uint16_t n = 500; n >= 1; --n) {
    pasteOrbitBlocks(m, n);
    m.vga.waitNextRetrace();
    display::scaledBlit(s, m.WorkBuffer, m.vga.ScreenMemory);
    s.orbitAngle1 = static_cast<std::int16_t>(s.orbitAngle1 + 8);
    s.orbitAngle2 = static_cast<std::int16_t>(s.orbitAngle2 + 9);
    s.orbitAngle3 = static_cast<std::int16_t>(s.orbitAngle3 + 10);
  }
}

}  // namespace scenes
