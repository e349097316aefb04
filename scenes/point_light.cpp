#include "scenes/point_light.hpp"

#include <array>
#include <cmath>

#include "display/pixels.hpp"
#include "machine/machine.hpp"
#include "numbers/ext.hpp"
#include "numbers/trig.hpp"

namespace scenes {
namespace {

std::int16_t i16(int v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

void put16(display::Area64k& area, std::uint16_t offset, std::uint16_t v) {
  area[offset] = static_cast<std::uint8_t>(v & 0xFF);
  area[static_cast<std::uint16_t>(offset + 1)] = static_cast<std::uint8_t>(v >> 8);
}

std::int16_t get16(const display::Area64k& area, std::uint16_t offset) {
  return i16(area[offset] | (area[static_cast<std::uint16_t>(offset + 1)] << 8));
}

std::array<display::Rgb, 256> lightGreyRamp() {
  std::array<display::Rgb, 256> ramp{};
  for (int e = 0; e < 256; ++e) {
    int level = 0;
    if (e >= 224) {
      level = 63;
    } else if (e >= 192) {
      level = e - 160;
    } else if (e >= 128) {
      level = (e - 128) / 2;
    }
    const auto l = static_cast<std::uint8_t>(level);
    ramp[static_cast<std::size_t>(e)] = {l, l, l};
  }
  return ramp;
}

}  // namespace

void buildLightPointList(machine::Machine& m) {
  std::uint16_t out = 0;
  std::size_t points = 0;
  // A list of more points than the work buffer holds is cut short so that it and its end marker
  // still fit (the built-in picture has far fewer).
  constexpr std::size_t kMaxPoints = (65536 - 2) / 6;
  for (int r = 199; r >= 1; --r) {
    for (int col = 319; col >= 1; --col) {
      const std::uint8_t v = m.LogoImage[static_cast<std::size_t>(r * 320 + col)];
      if (v == 0 || points == kMaxPoints) continue;
      put16(m.WorkBuffer, out, static_cast<std::uint16_t>(col));
      put16(m.WorkBuffer, static_cast<std::uint16_t>(out + 2), static_cast<std::uint16_t>(200 - r));
      put16(m.WorkBuffer, static_cast<std::uint16_t>(out + 4), v);
      out = static_cast<std::uint16_t>(out + 6);
      ++points;
    }
  }
  put16(m.WorkBuffer, out, kLightListEnd);
}

std::int16_t lightDistance(std::int64_t squared, double divisor) {
  return numbers::nearest(std::sqrt(static_cast<double>(squared)) / divisor);
}

LightColours::LightColours(float divisor)
    : divisor_(divisor), colours_(static_cast<std::size_t>(kTabled)) {
  for (std::int64_t n = 0; n < kTabled; ++n)
    colours_[static_cast<std::size_t>(n)] = colourOf(lightDistance(n, divisor));
}

namespace {

// The shading loop, with each point's colour from `colour(squared)`. The state keeps the last
// point's distance term.
template <typename Colour>
void shadeWith(machine::Machine& m, const Colour& colour) {
  state::ShowState& s = m.ShowState;
  display::putPixelScreen(m.vga, static_cast<std::uint16_t>(s.posX),
                          static_cast<std::uint16_t>(s.posY), 255);
  // Held in locals: the stores into the screen below may alias anything as far as the compiler
  // knows, and nothing else reads the state while the list is shaded.
  const std::int64_t lightX = s.posX;
  const std::int64_t lightY = s.posY;
  const std::int64_t lightZ = s.posZ;
  const display::Area64k& list = m.WorkBuffer;
  display::Area64k& screen = m.vga.ScreenMemory;
  std::int64_t squared = 0;
  std::uint16_t entry = 0;
  // The first entry is shaded before any look at the marker.
  do {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t v = 0;
    if (entry <= 65536 - 6) {
      // The whole entry lies below the end of the area: read without wrapping the offsets.
      const std::uint8_t* e = list.data() + entry;
      x = i16(e[0] | (e[1] << 8));
      y = i16(e[2] | (e[3] << 8));
      v = i16(e[4] | (e[5] << 8));
    } else {
      x = get16(list, entry);
      y = get16(list, static_cast<std::uint16_t>(entry + 2));
      v = get16(list, static_cast<std::uint16_t>(entry + 4));
    }
    const std::int64_t dx = x - lightX;
    const std::int64_t dy = y - lightY;
    const std::int64_t dz = v - lightZ;
    squared = dx * dx + dy * dy + dz * dz;
    screen[static_cast<std::uint16_t>(y * 320 + x)] = colour(squared);
    entry = static_cast<std::uint16_t>(entry + 6);
  } while (get16(list, entry) != static_cast<std::int16_t>(kLightListEnd) && entry != 0);
  s.lightDistance = lightDistance(squared, s.lightDivisor);
}

}  // namespace

void shadeLightPoints(machine::Machine& m) {
  const double divisor = m.ShowState.lightDivisor;
  shadeWith(m, [divisor](std::int64_t squared) {
    return LightColours::colourOf(lightDistance(squared, divisor));
  });
}

void shadeLightPoints(machine::Machine& m, const LightColours& colours) {
  // Bit for bit the same divisor, or the colours are worked out afresh.
  if (!(colours.divisor() == m.ShowState.lightDivisor) ||
      std::signbit(colours.divisor()) != std::signbit(m.ShowState.lightDivisor)) {
    shadeLightPoints(m);
    return;
  }
  // The table's address in a local, so that the stores into the screen do not make the compiler
  // fetch it again for every point.
  const std::uint8_t* table = colours.tabled();
  const double divisor = colours.divisor();
  shadeWith(m, [table, divisor](std::int64_t squared) {
    return squared >= 0 && squared < LightColours::kTabled
               ? table[squared]
               : LightColours::colourOf(lightDistance(squared, divisor));
  });
}

void moveLight(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  display::putPixelScreen(m.vga, static_cast<std::uint16_t>(s.posX),
                          static_cast<std::uint16_t>(s.posY), 0);
  using numbers::Ext;
  const Ext theta = Ext::pi() / Ext::fromInt(s.degreeDivisor) * Ext::fromInt(s.lightCounter);
  Ext sn;
  Ext cs;
  sinCos(theta, sn, cs);
  s.posY = numbers::nearest(Ext::fromInt(s.radiusY) * cs);
  s.posX = numbers::nearest(Ext::fromInt(s.radiusX) * sn);
  s.centreX = i16(numbers::nearest(Ext::fromInt(s.wobbleX) * cs) + 160);
  s.centreY = i16(numbers::nearest(Ext::fromInt(s.wobbleY) * sn) + 100);
}

void startLight(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  s.posX = 0;
  s.posY = 0;
  s.posZ = 200;
  s.radiusX = 150;
  s.radiusY = 80;
  s.wobbleX = 20;
  s.wobbleY = 30;
  s.lightCounter = 1800;
}

namespace {

void moveLightOn(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  moveLight(m);
  s.posX = i16(s.posX + s.centreX);
  s.posY = i16(s.posY + s.centreY);
}

}  // namespace

void shadeAndMoveLight(machine::Machine& m) {
  shadeLightPoints(m);
  moveLightOn(m);
}

void shadeAndMoveLight(machine::Machine& m, const LightColours& colours) {
  shadeLightPoints(m, colours);
  moveLightOn(m);
}

void PointLightScene(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  m.vga.clearScreen();
  m.vga.setDacEntries(0, lightGreyRamp());
  buildLightPointList(m);
  startLight(m);
  const LightColours colours(s.lightDivisor);
  do {
    shadeAndMoveLight(m, colours);
    m.vga.waitNextRetrace();
    s.lightCounter = i16(s.lightCounter - 2);
  } while (s.lightCounter != 0);
}

}  // namespace scenes
