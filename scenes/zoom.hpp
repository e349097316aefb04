// The cloud picture in cyan grows out of the top-left corner over 98 frames and, after one clear,
// shrinks back into it over another 98, one scaled blit a frame with float32 steps.
#pragma once

namespace show {
struct Context;
}

namespace scenes {

void ZoomScene(show::Context& c);

}  // namespace scenes
