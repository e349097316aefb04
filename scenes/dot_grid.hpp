// A 20x20 grid of points turning about the x, y and z axes at once, projected in perspective
// and drawn as white dots over the cloud picture under a blue palette, 400 frames.
#pragma once

#include "state/vertex_list.hpp"

namespace machine {
struct Machine;
}

namespace scenes {

// The 20x20 grid: vertex 20r + c is (-36 + 4c, -40 + 4r, 0).
void fillGridVertices(state::VertexList& grid);
// DAC entries 0..223 get four blue runs, entry 255 white; 224..254 are not written.
void setBluePalette(machine::Machine& m);
// Three stages in fixed order, about x, y and z, each rounding to integers once per coordinate.
void rotateVertices(machine::Machine& m);
// Perspective projection of the rotated grid into the work buffer in colour 255.
void projectAndPlot(machine::Machine& m);

void DotGridScene(machine::Machine& m);

}  // namespace scenes
