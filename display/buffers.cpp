/*
 * Moves whole pictures between the work and screen areas as flat byte copies, and builds colours
 * in a staging table that reaches the DAC only when it is uploaded.
 */
#include "display/buffers.hpp"

#include <algorithm>
#include <cstring>

namespace display {

void copyPictureToWork(const StoredPicture& cloud, Area64k& work) {
  std::memcpy(work.data() + kCloudStoredShift, cloud.data(), kPictureBytes);
}

void copyWorkToScreen(const Area64k& work, Area64k& screen) {
  std::memcpy(screen.data(), work.data(), kPictureBytes);
}

void copyScreenToWork(const Area64k& screen, Area64k& work) {
  std::memcpy(work.data(), screen.data(), kPictureBytes);
}

void uploadPaletteBuffer(const PaletteBuffer& palette, Vga& vga) {
  vga.setDacEntries(0, std::span(palette.data(), 255));
}

void buildFirePalette(PaletteBuffer& palette) {
  // Neighbouring ramps meet on the same colour: entries 127 and 128 are both (63, 63, 0).
  for (std::uint8_t i = 0; i < 64; ++i) {
    palette[i] = Rgb{i, 0, 0};
    palette[64 + i] = Rgb{63, i, 0};
    palette[128 + i] = Rgb{63, static_cast<std::uint8_t>(63 - i), 0};
    palette[192 + i] = Rgb{static_cast<std::uint8_t>(63 - i), 0, 0};
  }
}

}  // namespace display
