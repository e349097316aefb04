// The logo turned into a list of lit points: every frame each point gets a grey level that falls
// with its distance from a light circling the screen centre; a single pixel of colour 255 marks
// the light while the points are shaded. 900 frames.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {
struct Machine;
}

namespace scenes {

// The point list lives in the work buffer from offset 0: entries of three little-endian int16
// (x, y, value), closed by this marker in the place of an x.
inline constexpr std::uint16_t kLightListEnd = 0x4FFF;

// Scans stored rows 199..1, columns 319..1 of the logo and writes one entry a non-zero byte.
void buildLightPointList(machine::Machine& m);

// A point's distance term: nearest(sqrt(squared) / divisor) in double, for the squared distance
// from the light in whole pixels.
std::int16_t lightDistance(std::int64_t squared, double divisor);

// The colours the shading gives for one divisor and every squared distance below 2^18, the low
// byte of 256 - lightDistance(), worked out once for a run of the scene rather than once a point
// and frame (the show's squared distances stay below 2^17.6; larger ones are worked out when
// asked for). A byte each keeps the table small enough to stay in the processor's cache.
class LightColours {
 public:
  static constexpr std::int64_t kTabled = std::int64_t{1} << 18;
  explicit LightColours(float divisor);
  float divisor() const { return divisor_; }
  std::uint8_t of(std::int64_t squared) const {
    return squared >= 0 && squared < kTabled ? colours_[static_cast<std::size_t>(squared)]
                                             : colourOf(lightDistance(squared, divisor_));
  }
  // The colours of squared distances 0 .. kTabled - 1.
  const std::uint8_t* tabled() const { return colours_.data(); }
  static std::uint8_t colourOf(std::int16_t distance) {
    return static_cast<std::uint8_t>(256 - distance);
  }

 private:
  float divisor_;
  std::vector<std::uint8_t> colours_;
};

// Shades every point of the list (with the marker pixel at the light drawn first). With
// `colours` for the state's divisor, the colours come from there; the pictures are the same.
void shadeLightPoints(machine::Machine& m);
void shadeLightPoints(machine::Machine& m, const LightColours& colours);
void moveLight(machine::Machine& m);

// The light's start: at (0, 0, 200), with the path's radii and wobbles and the counter at 1800.
void startLight(machine::Machine& m);
// A frame's work before its wait: shade the points, move the light, add the path's second term.
void shadeAndMoveLight(machine::Machine& m);
void shadeAndMoveLight(machine::Machine& m, const LightColours& colours);

void PointLightScene(machine::Machine& m);

}  // namespace scenes
