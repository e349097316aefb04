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

void shadeLightPoints(machine::Machine& m) {
  const state::ShowState& s = m.ShowState;
  display::putPixelScreen(m.vga, static_cast<std::uint16_t>(s.posX),
                          static_cast<std::uint16_t>(s.posY), 255);
  const double divisor = s.lightDivisor;
  std::uint16_t entry = 0;
  // The first entry is shaded before any look at the marker.
  do {
    const std::int16_t x = get16(m.WorkBuffer, entry);
    const std::int16_t y = get16(m.WorkBuffer, static_cast<std::uint16_t>(entry + 2));
    const std::int16_t v = get16(m.WorkBuffer, static_cast<std::uint16_t>(entry + 4));
    const std::int64_t dx = x - s.posX;
    const std::int64_t dy = y - s.posY;
    const std::int64_t dz = v - s.posZ;
    const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz));
    const std::int16_t d = numbers::nearest(distance / divisor);
    m.ShowState.lightDistance = d;
    m.vga.ScreenMemory[static_cast<std::uint16_t>(y * 320 + x)] =
        static_cast<std::uint8_t>(256 - d);
    entry = static_cast<std::uint16_t>(entry + 6);
  } while (get16(m.WorkBuffer, entry) != static_cast<std::int16_t>(kLightListEnd) && entry != 0);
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

void shadeAndMoveLight(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  shadeLightPoints(m);
  moveLight(m);
  s.posX = i16(s.posX + s.centreX);
  s.posY = i16(s.posY + s.centreY);
}

void PointLightScene(machine::Machine& m) {
  state::ShowState& s = m.ShowState;
  m.vga.clearScreen();
  m.vga.setDacEntries(0, lightGreyRamp());
  buildLightPointList(m);
  startLight(m);
  do {
    shadeAndMoveLight(m);
    m.vga.waitNextRetrace();
    s.lightCounter = i16(s.lightCounter - 2);
  } while (s.lightCounter != 0);
}

}  // namespace scenes
