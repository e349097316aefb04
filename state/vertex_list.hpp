// The dot grid's points: a vertex of three signed 16-bit coordinates, and a list of up to 400 of
// them with its count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace state {

struct Vertex {
  std::int16_t x = 0, y = 0, z = 0;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

inline constexpr std::size_t kGridVertices = 400;

struct VertexList {
  std::uint16_t count = 0;
  std::array<Vertex, kGridVertices> vertices{};
};

}  // namespace state
