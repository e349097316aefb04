// A 20x20 grid of points turning about the x, y and z axes at once, projected in perspective
// and drawn as white dots over the cloud picture under a blue palette, 400 frames.
#pragma once

#include <array>
#include <cstdint>

namespace show {
struct Context;
}

namespace scenes {

struct Vertex {
  std::int16_t x = 0, y = 0, z = 0;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

inline constexpr std::size_t kGridVertices = 400;

struct VertexList {
  std::uint16_t count = 0;
  std::array<Vertex, kGridVertices> vertices{};
};

// The 20x20 grid: vertex 20r + c is (-36 + 4c, -40 + 4r, 0).
void fillGridVertices(VertexList& grid);
// DAC entries 0..223 get four blue runs, entry 255 white; 224..254 are not written.
void setBluePalette(show::Context& c);
// Three stages in fixed order, about x, y and z, each rounding to integers once per coordinate.
void rotateVertices(show::Context& c);
// Perspective projection of the rotated grid into the work buffer in colour 255.
void projectAndPlot(show::Context& c);

void DotGridScene(show::Context& c);

}  // namespace scenes
