#include "tools/icon.hpp"

#include <algorithm>
#include <stdexcept>

#include "tools/cloud_picture.hpp"

namespace tools {
namespace {

// Where the master's square lies on the cloud picture (its top-left corner, display order), and
// where the cow's bounding box (columns 114..206, rows 57..143 of the screen) lands on it.
constexpr int kCloudLeft = 150;
constexpr int kCloudTop = 40;
constexpr int kCowLeft = 114;
constexpr int kCowTop = 57;
constexpr int kCowWidth = 93;
constexpr int kCowHeight = 87;
constexpr int kCowAtX = (kIconMasterSize - kCowWidth) / 2;
constexpr int kCowAtY = (kIconMasterSize - kCowHeight) / 2;
// The rounded corners' radius, and the subsamples per axis that give their edge its alpha.
constexpr int kCornerRadius = 20;
constexpr int kCornerSubsamples = 8;
// The dark rim around the cow that keeps it apart from the cloud at every size.
constexpr int kRimPixels = 2;

Bytes cloudDisplay(const Bytes& stored) {
  if (stored.size() != static_cast<std::size_t>(kScreenBytes))
    throw std::runtime_error("the cloud picture is not 64000 bytes");
  Bytes display(kScreenBytes, 0);
  std::copy(stored.begin(), stored.end() - kCloudShift, display.begin() + kCloudShift);
  return display;
}

Bytes logoScreen(const Bytes& stored) {
  if (stored.size() != static_cast<std::size_t>(kScreenBytes))
    throw std::runtime_error("the logo image is not 64000 bytes");
  Bytes screen(kScreenBytes, 0);
  for (int y = 1; y < kScreenHeight; ++y)
    std::copy_n(stored.begin() + (kScreenHeight - y) * kScreenWidth, kScreenWidth,
                screen.begin() + y * kScreenWidth);
  return screen;
}

// How much of master pixel (x, y) lies inside the rounded square, in 1/255.
int cornerAlpha(int x, int y) {
  const int n = kIconMasterSize * kCornerSubsamples;
  const int r = kCornerRadius * kCornerSubsamples;
  int inside = 0;
  for (int sy = 0; sy < kCornerSubsamples; ++sy) {
    for (int sx = 0; sx < kCornerSubsamples; ++sx) {
      // Twice the subsample's centre, in subsample units, so that everything stays whole.
      const int px = 2 * (x * kCornerSubsamples + sx) + 1;
      const int py = 2 * (y * kCornerSubsamples + sy) + 1;
      const int cx = std::clamp(px, 2 * r, 2 * (n - r));
      const int cy = std::clamp(py, 2 * r, 2 * (n - r));
      const int dx = px - cx;
      const int dy = py - cy;
      inside += dx * dx + dy * dy <= 4 * r * r ? 1 : 0;
    }
  }
  const int total = kCornerSubsamples * kCornerSubsamples;
  return (inside * 255 + total / 2) / total;
}

}  // namespace

RgbaImage iconMaster(const Bytes& storedCloud, const Bytes& storedLogo) {
  const RgbImage fire = cloudPreviewFire(cloudDisplay(storedCloud));
  const Bytes cow = logoScreen(storedLogo);
  auto cowAt = [&](int x, int y) -> int {
    const int sx = x - kCowAtX + kCowLeft;
    const int sy = y - kCowAtY + kCowTop;
    if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight) return 0;
    return cow[static_cast<std::size_t>(sy) * kScreenWidth + sx];
  };
  RgbaImage image{kIconMasterSize, kIconMasterSize,
                  std::vector<std::uint8_t>(kIconMasterSize * kIconMasterSize * 4)};
  for (int y = 0; y < kIconMasterSize; ++y) {
    for (int x = 0; x < kIconMasterSize; ++x) {
      Rgb c = fire.at(kCloudLeft + x, kCloudTop + y);
      if (const int v = cowAt(x, y); v != 0) {
        // Near parts white, far parts a light grey, so the whole cow stays bright.
        const auto g = static_cast<std::uint8_t>(112 + v * 143 / 255);
        c = {g, g, g};
      } else {
        bool nearCow = false;
        for (int dy = -kRimPixels; dy <= kRimPixels && !nearCow; ++dy)
          for (int dx = -kRimPixels; dx <= kRimPixels && !nearCow; ++dx)
            nearCow = cowAt(x + dx, y + dy) != 0;
        if (nearCow) c = {24, 8, 0};
      }
      // A pixel outside the rounded square is transparent black, the one form of "nothing".
      const int alpha = cornerAlpha(x, y);
      if (alpha == 0) c = {};
      std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * kIconMasterSize + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return image;
}

RgbaImage iconOfSize(const RgbaImage& master, int size) {
  const int m = master.width;
  if (master.height != m || size <= 0) throw std::runtime_error("the icon master is not square");
  // In units of 1 / (m * size) of the picture's side, master pixel i spans [i * size,
  // (i + 1) * size) and output pixel o spans [o * m, (o + 1) * m): the overlaps are whole.
  auto overlap = [](int a0, int a1, int b0, int b1) {
    return std::max(0, std::min(a1, b1) - std::max(a0, b0));
  };
  RgbaImage out{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  const std::int64_t area = static_cast<std::int64_t>(m) * m;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      std::int64_t sum[4] = {0, 0, 0, 0};
      for (int iy = oy * m / size; iy < m && iy * size < (oy + 1) * m; ++iy) {
        const int wy = overlap(iy * size, (iy + 1) * size, oy * m, (oy + 1) * m);
        for (int ix = ox * m / size; ix < m && ix * size < (ox + 1) * m; ++ix) {
          const int w = wy * overlap(ix * size, (ix + 1) * size, ox * m, (ox + 1) * m);
          const std::uint8_t* p = &master.pixels[(static_cast<std::size_t>(iy) * m + ix) * 4];
          for (int k = 0; k < 3; ++k) sum[k] += static_cast<std::int64_t>(w) * p[3] * p[k];
          sum[3] += static_cast<std::int64_t>(w) * p[3];
        }
      }
      std::uint8_t* q = &out.pixels[(static_cast<std::size_t>(oy) * size + ox) * 4];
      q[3] = static_cast<std::uint8_t>((sum[3] + area / 2) / area);
      for (int k = 0; k < 3; ++k)
        q[k] = sum[3] == 0 ? 0 : static_cast<std::uint8_t>((sum[k] + sum[3] / 2) / sum[3]);
    }
  }
  return out;
}

}  // namespace tools
