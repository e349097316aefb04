/*
 * Animates a still picture by turning the palette buffer one place and sending it again each
 * frame; screen memory is written once, without clearing, so the bytes before the shifted picture
 * keep what they held.
 */
#include "scenes/palette_cycle.hpp"

#include <array>
#include <cstring>

#include "machine/machine.hpp"

namespace scenes {

void rotatePaletteBuffer(display::PaletteBuffer& palette) {
  std::array<display::Rgb, 257> scratch;
  for (std::size_t i = 0; i < 256; ++i) scratch[i + 1] = palette[i];
  // Old entry 255 wraps to 0; its second copy in scratch[256] is never read.
  scratch[0] = palette[255];
  for (std::size_t i = 0; i < 256; ++i) palette[i] = scratch[i];
}

void PaletteCycleScene(machine::Machine& m) {
  display::buildFirePalette(m.PaletteBuffer);
  display::uploadPaletteBuffer(m.PaletteBuffer, m.vga);
  // Stored byte i goes to screen offset i + 201; the last 201 land past the visible picture.
  std::memcpy(m.vga.ScreenMemory.data() + display::kCloudStoredShift, m.CloudPicture.data(),
              m.CloudPicture.size());
  for (int frame = 500; frame >= 1; --frame) {
    rotatePaletteBuffer(m.PaletteBuffer);
    display::uploadPaletteBuffer(m.PaletteBuffer, m.vga);
    m.vga.waitNextRetrace();
  }
}

}  // namespace scenes
