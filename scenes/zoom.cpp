/*
 * Scales a copy of the cloud picture from the work buffer to the screen each frame, changing only
 * the two steps held in ShowState between blits.
 */
#include "scenes/zoom.hpp"

#include "display/blit.hpp"
#include "display/buffers.hpp"
#include "machine/machine.hpp"

namespace scenes {

void ZoomScene(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  m.vga.clearScreen();
  display::copyPictureToWork(m.CloudPicture, m.WorkBuffer);
  for (int i = 0; i < 256; ++i) {
    // Brings 0..255 into 0..63: index 255 gives 255 / 4 = 63.
    const auto level = static_cast<std::uint8_t>(i / 4);
    m.PaletteBuffer[static_cast<std::size_t>(i)] = {0, level, level};
  }
  display::uploadPaletteBuffer(m.PaletteBuffer, m.vga);
  // Each step is a float32 sum or difference, rounded to float32 when stored.
  s.stepX = s.zoomStartStep;
  s.stepY = s.zoomStartStep;
  for (int frame = 0; frame < 98; ++frame) {
    s.stepX = s.stepX + s.stepIncX;
    s.stepY = s.stepY + s.stepIncY;
    m.vga.waitNextRetrace();
    display::scaledBlit(s, m.WorkBuffer, m.vga.ScreenMemory);
  }
  m.vga.clearScreen();
  for (int frame = 0; frame < 98; ++frame) {
    // Stepping back before the blit means the last step of the growing loop is not drawn a second
    // time.
    s.stepX = s.stepX - s.stepIncX;
    s.stepY = s.stepY - s.stepIncY;
    m.vga.waitNextRetrace();
    display::scaledBlit(s, m.WorkBuffer, m.vga.ScreenMemory);
  }
}

}  // namespace scenes
