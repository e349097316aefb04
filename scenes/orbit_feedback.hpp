// Three 32x32 blocks of the cloud picture circle on ellipses under the fire ramp; every frame the
// screen is copied off screen, the blocks are pasted into the copy and the copy is shrunk by 0.95
// back onto the screen, so each block leaves a trail into the top-left corner. 500 frames.
#pragma once

#include <cstdint>

namespace machine {
struct Machine;
}

namespace scenes {

// Pastes the 32x32 block of stored cloud bytes from offset sourceBase + n into the work buffer
// with its top-left corner at the orbit position for `angle` degrees around (cx, cy); leaves the
// position in posX and posY.
void copyOrbitBlock(machine::Machine& m, std::int16_t angle, std::int16_t cx, std::int16_t cy,
                    std::uint16_t sourceBase, std::uint16_t n);

// The frame's pasting: the screen copied to the work buffer, then blocks 1, 2 and 3 pasted into it
// at their current angles with frame counter n.
void pasteOrbitBlocks(machine::Machine& m, std::uint16_t n);

void OrbitFeedbackScene(machine::Machine& m);

}  // namespace scenes
