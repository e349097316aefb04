// The block of scalar fields that the drawing primitives and the scenes share, with the values it
// holds when the program starts. It is initialised once and never reset: several fields carry a
// value from one scene to the next (the blit steps keep 0.95 until the zoom changes them).
#pragma once

#include <cstdint>

namespace state {

// Which vertex list a rotation reads. A name rather than a pointer, so that a copy of the show's
// state stays self-contained.
enum class VertexListId : std::uint8_t { none, gridVertices, rotatedVerticesA, rotatedVerticesB };

struct ShowState {
  std::int16_t posX = 0;
  std::int16_t posY = 0;
  std::int16_t posZ = 0;
  std::int16_t lightDistance = 1;
  std::int16_t radiusX = 140;
  std::int16_t radiusY = 80;
  std::int16_t centreX = 160;
  std::int16_t centreY = 100;
  std::int16_t wobbleX = 0;
  std::int16_t wobbleY = 0;
  std::int16_t projX = 0;
  std::int16_t projY = 0;
  std::int16_t angleX = 0;
  std::int16_t angleY = 0;
  std::int16_t angleZ = 0;
  std::int16_t degreeDivisor = 180;
  std::int16_t projOffsetX = 0;
  std::int16_t projOffsetY = 0;
  std::int16_t projDistance = 100;
  std::int16_t projScale = 256;
  VertexListId currentVertexList = VertexListId::none;
  std::int16_t blitStartX = 0;
  std::int16_t blitStartY = 0;
  std::int16_t lineX1 = 0;
  std::int16_t lineY1 = 0;
  std::int16_t lineX2 = 0;
  std::int16_t lineY2 = 0;
  std::int16_t lightCounter = 0;
  std::int16_t orbitAngle1 = 0;
  std::int16_t orbitAngle2 = 0;
  std::int16_t orbitAngle3 = 0;
  std::int16_t blitDestX = 0;
  std::int16_t blitDestY = 0;
  float lightDivisor = 1.28125f;
  float zoomStartStep = 0.01f;
  float stepX = 0.95f;
  float stepY = 0.95f;
  float stepIncX = 0.01f;
  float stepIncY = 0.01f;
  std::uint8_t lineColour = 1;
};

}  // namespace state
