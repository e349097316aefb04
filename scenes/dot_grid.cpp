#include "scenes/dot_grid.hpp"

#include <algorithm>

#include "display/buffers.hpp"
#include "display/pixels.hpp"
#include "machine/machine.hpp"
#include "numbers/ext.hpp"
#include "numbers/rounded_forms.hpp"
#include "numbers/trig.hpp"

namespace scenes {
namespace {

using numbers::Ext;

std::int16_t i16(int v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

// The angle in radians as pi * angle / divisor, the product formed first.
Ext radiansProductFirst(std::int16_t angle, std::int16_t divisor) {
  return Ext::pi() * Ext::fromInt(angle) / Ext::fromInt(divisor);
}

// A stage's cosine and sine, for its rounded products.
numbers::ProductPair stageTurn(std::int16_t angle, std::int16_t divisor) {
  Ext sn;
  Ext cs;
  sinCos(radiansProductFirst(angle, divisor), sn, cs);
  return numbers::ProductPair(cs, sn);
}

}  // namespace

void setBluePalette(machine::Machine& m) {
  std::array<display::Rgb, 224> blues{};
  for (std::uint8_t i = 0; i < 64; ++i) {
    blues[i] = {0, 0, i};
    blues[64 + i] = {0, 0, static_cast<std::uint8_t>(63 - i)};
    blues[128 + i] = {0, 0, i};
  }
  for (std::uint8_t i = 0; i < 32; ++i) blues[192 + i] = {0, 0, static_cast<std::uint8_t>(63 - i)};
  m.vga.setDacEntries(0, blues);
  m.vga.setDacEntry(255, {63, 63, 63});
}

namespace {

// One rotation stage over a whole list: the two coordinates `a` and `b` turn by the stage's angle
// (new a = nearest(a c - b s), new b = nearest(b c + a s), both from the stage's inputs); the
// third is copied.
void rotateStage(const state::VertexList& in, state::VertexList& out,
                 const numbers::ProductPair& turn, std::int16_t state::Vertex::*a,
                 std::int16_t state::Vertex::*b) {
  out.count = in.count;
  const std::size_t n = std::min<std::size_t>(in.count, state::kGridVertices);
  for (std::size_t i = 0; i < n; ++i) {
    const state::Vertex v = in.vertices[i];
    state::Vertex o = v;
    o.*a = turn.nearestDifference(v.*a, v.*b);
    o.*b = turn.nearestSum(v.*b, v.*a);
    out.vertices[i] = o;
  }
}

}  // namespace

void rotateVertices(machine::Machine& m) {
  const state::ShowState& s = m.ShowState;
  const state::VertexList& in = m.vertexList(s.currentVertexList);
  // Stages at the same angle share one sine and cosine (the grid turns by one angle about all
  // three axes).
  const numbers::ProductPair turnX = stageTurn(s.angleX, s.degreeDivisor);
  const numbers::ProductPair turnY =
      s.angleY == s.angleX ? turnX : stageTurn(s.angleY, s.degreeDivisor);
  const numbers::ProductPair turnZ = s.angleZ == s.angleY   ? turnY
                                     : s.angleZ == s.angleX ? turnX
                                                            : stageTurn(s.angleZ, s.degreeDivisor);
  // About x (y and z turn), then about y (+x turns towards +z), then about z (x and y turn).
  rotateStage(in, m.RotatedVerticesA, turnX, &state::Vertex::y, &state::Vertex::z);
  rotateStage(m.RotatedVerticesA, m.RotatedVerticesB, turnY, &state::Vertex::x, &state::Vertex::z);
  rotateStage(m.RotatedVerticesB, m.RotatedVerticesA, turnZ, &state::Vertex::x, &state::Vertex::y);
}

void projectAndPlot(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  const state::VertexList& list = m.RotatedVerticesA;
  const std::size_t n = std::min<std::size_t>(list.count, state::kGridVertices);
  for (std::size_t i = 0; i < n; ++i) {
    const state::Vertex v = list.vertices[i];
    s.posZ = i16(v.z + s.projDistance);
    // Sums and products are exact integers; the quotient is rounded to 64 bits, then nearest().
    s.projX = numbers::nearestScaledQuotient(v.x + s.projOffsetX, s.projScale, s.posZ);
    s.projY = numbers::nearestScaledQuotient(v.y + s.projOffsetY, s.projScale, s.posZ);
    const auto sx = static_cast<std::uint16_t>(s.projX + 160);
    const auto sy = static_cast<std::uint16_t>(s.projY + 100);
    display::putPixelWork(m.WorkBuffer, sx, sy, 255);
  }
}

void fillGridVertices(state::VertexList& grid) {
  grid.count = state::kGridVertices;
  for (int r = 0; r < 20; ++r) {
    for (int col = 0; col < 20; ++col) {
      grid.vertices[static_cast<std::size_t>(20 * r + col)] =
          state::Vertex{i16(-36 + 4 * col), i16(-40 + 4 * r), 0};
    }
  }
}

void DotGridScene(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  fillGridVertices(m.GridVertices);
  setBluePalette(m);
  s.currentVertexList = state::VertexListId::gridVertices;
  s.projDistance = 600;
  s.angleX = s.angleY = s.angleZ = 10;
  for (int frame = 0; frame < 400; ++frame) {
    display::copyPictureToWork(m.CloudPicture, m.WorkBuffer);
    rotateVertices(m);
    projectAndPlot(m);
    s.angleX = i16(s.angleX + 2);
    s.angleY = i16(s.angleY + 2);
    s.angleZ = i16(s.angleZ + 2);
    m.vga.waitNextRetrace();
    display::copyWorkToScreen(m.WorkBuffer, m.vga.ScreenMemory);
  }
}

}  // namespace scenes
