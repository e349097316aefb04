// The cloud picture placed once under the fire ramp, then animated for 500 frames by colour
// cycling alone: every frame each staged colour moves up one index and the table is sent.
#pragma once

namespace machine {
struct Machine;
}

#include "display/buffers.hpp"

namespace scenes {

// new[i] = old[i - 1] for i = 1..255 and new[0] = old[255], through a 257-entry scratch table.
void rotatePaletteBuffer(display::PaletteBuffer& palette);

void PaletteCycleScene(machine::Machine& m);

}  // namespace scenes
