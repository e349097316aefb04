// The off-screen work buffer, the whole-picture copies, the colour staging table and its
// transfer to the DAC, and the fire ramp.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "display/vga.hpp"

namespace display {

// 256 staged (R, G, B) entries, 6-bit values.
using PaletteBuffer = std::array<Rgb, kDacEntries>;
static_assert(sizeof(PaletteBuffer) == 768);

// The cloud picture in its stored layout: stored byte i belongs at picture offset i + 201.
inline constexpr std::uint16_t kCloudStoredShift = 201;
using StoredPicture = std::array<std::uint8_t, kPictureBytes>;

// Stored bytes 0..63999 to work offsets 201..64200; work bytes 0..200 are left as they were.
void copyPictureToWork(const StoredPicture& cloud, Area64k& work);
void copyWorkToScreen(const Area64k& work, Area64k& screen);
void copyScreenToWork(const Area64k& screen, Area64k& work);
// Sends entries 0..254 (255 entries, not 256): DAC entry 255 is left as it was.
void uploadPaletteBuffer(const PaletteBuffer& palette, Vga& vga);
// Black to red, red to yellow, yellow back to red, red back to black, 64 entries each.
void buildFirePalette(PaletteBuffer& palette);

}  // namespace display
