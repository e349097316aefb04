// The cloud picture in cyan grows out of the top-left corner over 98 frames and, after one clear,
// shrinks back into it over another 98, one scaled blit a frame with float32 steps.
#pragma once

namespace machine {
struct Machine;
}

namespace scenes {

void ZoomScene(machine::Machine& m);

}  // namespace scenes
