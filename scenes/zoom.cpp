#include "scenes/zoom.hpp"

#include "display/blit.hpp"
#include "display/buffers.hpp"
#include "show/context.hpp"

namespace scenes {

void ZoomScene(show::Context& c) {
  show::ShowState& s = c.ShowState;
  c.vga.clearScreen();
  display::copyPictureToWork(c.CloudPicture, c.WorkBuffer);
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i / 4);
    c.PaletteBuffer[static_cast<std::size_t>(i)] = {0, level, level};
  }
  display::uploadPaletteBuffer(c.PaletteBuffer, c.vga);
  // Each step is a float32 sum or difference, rounded to float32 when stored.
  s.stepX = s.zoomStartStep;
  s.stepY = s.zoomStartStep;
  for (int frame = 0; frame < 98; ++frame) {
    s.stepX = s.stepX + s.stepIncX;
    s.stepY = s.stepY + s.stepIncY;
    c.vga.waitNextRetrace();
    display::scaledBlit(s, c.WorkBuffer, c.vga.ScreenMemory);
  }
  c.vga.clearScreen();
  for (int frame = 0; frame < 98; ++frame) {
    s.stepX = s.stepX - s.stepIncX;
    s.stepY = s.stepY - s.stepIncY;
    c.vga.waitNextRetrace();
    display::scaledBlit(s, c.WorkBuffer, c.vga.ScreenMemory);
  }
}

}  // namespace scenes
