// The logo turned into a list of lit points: every frame each point gets a grey level that falls
// with its distance from a light circling the screen centre; a single pixel of colour 255 marks
// the light while the points are shaded. 900 frames.
#pragma once

#include <cstdint>

namespace machine {
struct Machine;
}

namespace scenes {

// The point list lives in the work buffer from offset 0: entries of three little-endian int16
// (x, y, value), closed by this marker in the place of an x.
inline constexpr std::uint16_t kLightListEnd = 0x4FFF;

// Scans stored rows 199..1, columns 319..1 of the logo and writes one entry a non-zero byte.
void buildLightPointList(machine::Machine& m);
void shadeLightPoints(machine::Machine& m);
void moveLight(machine::Machine& m);

// The light's start: at (0, 0, 200), with the path's radii and wobbles and the counter at 1800.
void startLight(machine::Machine& m);
// A frame's work before its wait: shade the points, move the light, add the path's second term.
void shadeAndMoveLight(machine::Machine& m);

void PointLightScene(machine::Machine& m);

}  // namespace scenes
