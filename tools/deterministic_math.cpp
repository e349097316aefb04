#include "tools/deterministic_math.hpp"

namespace tools {

double sine(double x) {
  const double twoPi = 2.0 * kPi;
  // Bring x into [-pi, pi], then fold into [-pi/2, pi/2] using sin(pi - r) = sin(r).
  double r = x - twoPi * std::floor(x / twoPi + 0.5);
  if (r > kPi / 2.0) {
    r = kPi - r;
  } else if (r < -kPi / 2.0) {
    r = -kPi - r;
  }
  const double r2 = r * r;
  // Horner form of the Taylor series up to r^23 / 23!:
  // r * (1 - r2/(2*3) * (1 - r2/(4*5) * (1 - ...))). The next term is below 2e-20 for |r| <= pi/2.
  double term = 1.0;
  for (int n = 22; n >= 2; n -= 2) {
    term = 1.0 - r2 / static_cast<double>(n * (n + 1)) * term;
  }
  return r * term;
}

double cosine(double x) {
  return sine(x + kPi / 2.0);
}

}  // namespace tools
