// Arithmetic that gives the same bits on every platform: only +, -, *, / and sqrt, which IEEE 754
// rounds exactly, plus floor. The generators use these instead of the C library's sin and cos,
// whose last bits differ between library versions and would make the committed assets depend on
// the machine that built them.
#pragma once

#include <cmath>
#include <cstdint>

namespace tools {

inline constexpr double kPi = 3.14159265358979323846;

// Sine by reduction to [-pi/2, pi/2] and a Taylor polynomial evaluated with Horner's rule. The
// error stays below 1e-15 on the reduced range, far below anything a generator rounds to.
double sine(double x);
double cosine(double x);

inline double clamp01(double v) {
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

inline double mix(double a, double b, double t) {
  return a + (b - a) * t;
}

// Cubic smoothstep of t in [0, 1].
inline double smoothstep01(double t) {
  t = clamp01(t);
  return t * t * (3.0 - 2.0 * t);
}

// Rounds half away from zero; used where the generators quantise a value to a byte.
inline std::int64_t roundToInt(double v) {
  return v < 0.0 ? -static_cast<std::int64_t>(std::floor(-v + 0.5))
                 : static_cast<std::int64_t>(std::floor(v + 0.5));
}

// SplitMix64: a small, well-mixed generator and hash. Everything random in the assets comes from
// fixed seeds passed through it.
inline std::uint64_t mix64(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace tools
