// Light as the guidelines on flashing measure it, for 8-bit sRGB colours: the linear light of
// each component, the relative luminance of a colour, and the red quantity of the red flash rule.
//
// A component v (0..255) is s = v / 255 on the sRGB curve; its linear light is s / 12.92 up to
// s = 0.03928 and ((s + 0.055) / 1.055) ^ 2.4 above (0.04045, the curve's other published knee,
// gives the same for every 8-bit value: none lies between the two). Relative luminance is
// 0.2126 R + 0.7152 G + 0.0722 B of the linear components, 0 for black and 1 for white.
//
// Saturated red, by the working definition the guidelines give: R / (R + G + B) >= 0.8 on the
// linear components; the red quantity that a red transition must change by more than 20 is
// (R - G - B) * 320, negative values taken as 0.
//
// Every quantity is an integer in units of 2^-24 (1.0 is kLightOne), from tables computed by the
// compiler with nothing but IEEE additions, multiplications and divisions, so every build of
// every platform sees the same numbers: the analyser and the reduced-flashing filter decide the
// same way in the window, the page and the export.
#pragma once

#include <array>
#include <cstdint>

namespace present {

inline constexpr std::uint32_t kLightOne = 1U << 24;

namespace light_detail {

// The fifth root of a in (0, 1] by Newton's method from 1, which falls monotonically onto it.
constexpr double fifthRoot(double a) {
  double y = 1.0;
  for (int i = 0; i < 400; ++i) {
    const double next = (4.0 * y + a / (y * y * y * y)) / 5.0;
    if (!(next < y)) break;
    y = next;
  }
  return y;
}

constexpr double linearOf(int v) {
  const double s = v / 255.0;
  if (s <= 0.03928) return s / 12.92;
  const double x = (s + 0.055) / 1.055;
  return x * x * fifthRoot(x * x);  // x^2.4 = x^2 * (x^2)^(1/5)
}

constexpr std::uint32_t units(double value) {
  return static_cast<std::uint32_t>(value * kLightOne + 0.5);
}

template <typename F>
constexpr std::array<std::uint32_t, 256> table(F f) {
  std::array<std::uint32_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[static_cast<std::size_t>(v)] = f(v);
  return t;
}

}  // namespace light_detail

// The linear light of an 8-bit sRGB component, in kLightOne units; strictly increasing.
inline constexpr std::array<std::uint32_t, 256> kLinearLight =
    light_detail::table([](int v) { return light_detail::units(light_detail::linearOf(v)); });

// Each component's share of relative luminance, in kLightOne units.
inline constexpr std::array<std::uint32_t, 256> kLuminanceOfRed = light_detail::table(
    [](int v) { return light_detail::units(0.2126 * light_detail::linearOf(v)); });
inline constexpr std::array<std::uint32_t, 256> kLuminanceOfGreen = light_detail::table(
    [](int v) { return light_detail::units(0.7152 * light_detail::linearOf(v)); });
inline constexpr std::array<std::uint32_t, 256> kLuminanceOfBlue = light_detail::table(
    [](int v) { return light_detail::units(0.0722 * light_detail::linearOf(v)); });

constexpr std::uint8_t redOf(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb >> 16);
}
constexpr std::uint8_t greenOf(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb >> 8);
}
constexpr std::uint8_t blueOf(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb);
}

// The relative luminance of a colour 0xAARRGGBB, in kLightOne units (white: kLightOne, give or
// take the rounding of the three shares).
constexpr std::uint32_t relativeLuminance(std::uint32_t argb) {
  return kLuminanceOfRed[redOf(argb)] + kLuminanceOfGreen[greenOf(argb)] +
         kLuminanceOfBlue[blueOf(argb)];
}

// The red quantity and whether the colour is a saturated red.
struct Redness {
  std::uint32_t amount = 0;  // max(0, R - G - B) in kLightOne units; the rule's value is 320 times
  bool saturated = false;    // R / (R + G + B) >= 0.8
};

constexpr Redness rednessOf(std::uint32_t argb) {
  const std::uint32_t r = kLinearLight[redOf(argb)];
  const std::uint32_t gb = kLinearLight[greenOf(argb)] + kLinearLight[blueOf(argb)];
  // R / (R + G + B) >= 0.8 is R >= 4 (G + B); black has no chromaticity and is not red.
  return Redness{r > gb ? r - gb : 0, r > 0 && r >= 4 * gb};
}

// The thresholds of the flash rules in the same units.
inline constexpr std::uint32_t kGeneralChange = light_detail::units(0.1);  // counts from here
inline constexpr std::uint32_t kDarkerBelow = light_detail::units(0.8);    // the darker state
inline constexpr std::uint32_t kRedChange = kLightOne / 16;  // 20 / 320: must be exceeded

// The 8-bit sRGB component whose linear light is nearest to `linear` (kLightOne units); exact
// for every value of kLinearLight.
constexpr std::uint8_t srgbOfLinear(std::uint32_t linear) {
  if (linear >= kLinearLight[255]) return 255;
  int lo = 0;
  int hi = 255;
  while (lo < hi) {  // the first v with kLinearLight[v] >= linear
    const int mid = (lo + hi) / 2;
    if (kLinearLight[static_cast<std::size_t>(mid)] < linear)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo > 0 && linear - kLinearLight[static_cast<std::size_t>(lo - 1)] <
                    kLinearLight[static_cast<std::size_t>(lo)] - linear)
    --lo;
  return static_cast<std::uint8_t>(lo);
}

}  // namespace present
