#include "tools/cloud_picture.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "tools/deterministic_math.hpp"

namespace tools {
namespace {

constexpr std::uint64_t kCloudSeed = 0x5EEDC10D0016ull;
constexpr int kGradientCount = 32;

struct Vec2 {
  double x;
  double y;
};

// Unit gradients at 32 evenly spaced angles.
std::array<Vec2, kGradientCount> makeGradients() {
  std::array<Vec2, kGradientCount> g{};
  for (int i = 0; i < kGradientCount; ++i) {
    const double angle = 2.0 * kPi * (i + 0.5) / kGradientCount;
    g[i] = {cosine(angle), sine(angle)};
  }
  return g;
}

// Quintic fade: continuous first and second derivatives across lattice lines, so no cell edge
// shows in the picture.
double fade(double t) {
  return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

class GradientNoise {
 public:
  explicit GradientNoise(std::uint64_t seed) : seed_(seed), gradients_(makeGradients()) {}

  // Noise in about [-0.7, 0.7], zero on every lattice point.
  double at(double x, double y) const {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    const double tx = x - fx;
    const double ty = y - fy;
    const double n00 = corner(ix, iy, tx, ty);
    const double n10 = corner(ix + 1, iy, tx - 1.0, ty);
    const double n01 = corner(ix, iy + 1, tx, ty - 1.0);
    const double n11 = corner(ix + 1, iy + 1, tx - 1.0, ty - 1.0);
    const double u = fade(tx);
    const double v = fade(ty);
    return mix(mix(n00, n10, u), mix(n01, n11, u), v);
  }

 private:
  double corner(std::int64_t ix, std::int64_t iy, double dx, double dy) const {
    const std::uint64_t h = mix64(seed_ ^ mix64(static_cast<std::uint64_t>(ix) * 0x9E3779B1ull +
                                                static_cast<std::uint64_t>(iy)));
    const Vec2 g = gradients_[h % kGradientCount];
    return g.x * dx + g.y * dy;
  }

  std::uint64_t seed_;
  std::array<Vec2, kGradientCount> gradients_;
};

// Octave parameters. Each octave is turned by its own angle and shifted so that the lattices of
// different octaves never line up, which would otherwise leave faint straight lines.
struct Octave {
  double wavelengthPx;
  double weight;
  double angle;
};

constexpr std::array<Octave, 6> kOctaves = {{
    {150.0, 1.0, 0.31},
    {75.0, 0.47, 1.37},
    {37.5, 0.2209, 2.21},
    {18.75, 0.1038, 3.05},
    {9.4, 0.0488, 4.11},
    {4.7, 0.0229, 5.29},
}};

// A gentle warp of the coordinates by a second noise gives the field the billowed, folded look
// of cloud rather than the even blotches of plain fractal noise.
constexpr double kWarpWavelengthPx = 110.0;
constexpr double kWarpAmountPx = 22.0;

std::vector<double> cloudField() {
  const GradientNoise base(kCloudSeed);
  const GradientNoise warpX(mix64(kCloudSeed + 1));
  const GradientNoise warpY(mix64(kCloudSeed + 2));
  std::vector<Vec2> rotations;
  for (const Octave& o : kOctaves) {
    rotations.push_back({cosine(o.angle), sine(o.angle)});
  }
  std::vector<double> field(kScreenBytes);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const double wx =
          x + kWarpAmountPx * warpX.at(x / kWarpWavelengthPx + 3.7, y / kWarpWavelengthPx + 1.3);
      const double wy =
          y + kWarpAmountPx * warpY.at(x / kWarpWavelengthPx + 8.1, y / kWarpWavelengthPx + 5.9);
      double sum = 0.0;
      for (std::size_t k = 0; k < kOctaves.size(); ++k) {
        const Octave& o = kOctaves[k];
        const double px = (wx * rotations[k].x - wy * rotations[k].y) / o.wavelengthPx;
        const double py = (wx * rotations[k].y + wy * rotations[k].x) / o.wavelengthPx;
        sum += o.weight * base.at(px + 17.0 * k + 0.37, py + 29.0 * k + 0.61);
      }
      field[static_cast<std::size_t>(y) * kScreenWidth + x] = sum;
    }
  }
  return field;
}

// Share of the level mapping taken by the rank (histogram equalisation); the rest is a linear
// stretch of the field. The rank part guarantees that every level occurs, the linear part keeps
// the contrast of the real cloud shapes.
constexpr double kRankShare = 0.6;

}  // namespace

std::array<std::uint8_t, kCloudShift> cloudTrailer() {
  std::array<std::uint8_t, kCloudShift> t{};
  t.fill(26);
  t[0] = 0;
  t[1] = 0;
  t[kCloudShift - 2] = 2;
  t[kCloudShift - 1] = 0;
  return t;
}

Bytes makeCloudDisplay() {
  const std::vector<double> field = cloudField();
  std::vector<int> order(field.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return field[a] < field[b]; });
  const double lo = field[order.front()];
  const double hi = field[order.back()];
  const double n = static_cast<double>(field.size());
  Bytes display(field.size());
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const int i = order[rank];
    const double byRank = (static_cast<double>(rank) + 0.5) / n;
    const double byValue = (field[i] - lo) / (hi - lo);
    const double t = kRankShare * byRank + (1.0 - kRankShare) * byValue;
    display[i] = static_cast<std::uint8_t>(std::min<std::int64_t>(
        kCloudMaxLevel, static_cast<std::int64_t>(std::floor(t * kCloudLevels))));
  }
  return display;
}

Bytes storeCloudPicture(const Bytes& display) {
  Bytes stored(kScreenBytes);
  std::copy(display.begin() + kCloudShift, display.end(), stored.begin());
  const auto trailer = cloudTrailer();
  std::copy(trailer.begin(), trailer.end(), stored.end() - kCloudShift);
  return stored;
}

namespace {

template <typename Ramp>
RgbImage previewThrough(const Bytes& display, Ramp ramp) {
  RgbImage image(kScreenWidth, kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      image.set(x, y, ramp(display[static_cast<std::size_t>(y) * kScreenWidth + x]));
    }
  }
  return image;
}

}  // namespace

RgbImage cloudPreviewGrey(const Bytes& display) {
  return previewThrough(display, [](int v) {
    const auto g = static_cast<std::uint8_t>(v * 255 / kCloudMaxLevel);
    return Rgb{g, g, g};
  });
}

RgbImage cloudPreviewFire(const Bytes& display) {
  // The fire ramp: black to red, red to yellow, yellow back to red, red back to black, 64
  // entries each, in 6-bit DAC levels.
  return previewThrough(display, [](int v) {
    const int i = v % 64;
    int r = 0;
    int g = 0;
    switch (v / 64) {
      case 0:
        r = i;
        break;
      case 1:
        r = 63;
        g = i;
        break;
      case 2:
        r = 63;
        g = 63 - i;
        break;
      default:
        r = 63 - i;
        break;
    }
    return Rgb{dacLevelTo8Bit(r), dacLevelTo8Bit(g), 0};
  });
}

RgbImage cloudPreviewCyan(const Bytes& display) {
  return previewThrough(display, [](int v) {
    const std::uint8_t c = dacLevelTo8Bit(v / 4);
    return Rgb{0, c, c};
  });
}

}  // namespace tools
