#include "tools/logo_image.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "tools/cloud_picture.hpp"
#include "tools/deterministic_math.hpp"

namespace tools {
namespace {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(Vec3 a) {
  return std::sqrt(dot(a, a));
}
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalized(Vec3 a) {
  return a * (1.0 / length(a));
}

// Model space, in centimetres: x points from tail to head, y up from the ground, z out of the
// cow's left flank. The cow is symmetric about z = 0; paired parts are listed once with their
// +z position and mirrored.

struct Ellipsoid {
  Vec3 centre;
  Vec3 radii;
};

// A capsule whose radius changes linearly from one end to the other.
struct Limb {
  Vec3 a;
  double radiusA;
  Vec3 b;
  double radiusB;
};

// Signed distance bound of an ellipsoid (exact on the surface, a good step size near it).
double distance(const Ellipsoid& e, Vec3 p) {
  const Vec3 q = p - e.centre;
  const Vec3 q1{q.x / e.radii.x, q.y / e.radii.y, q.z / e.radii.z};
  const Vec3 q2{q1.x / e.radii.x, q1.y / e.radii.y, q1.z / e.radii.z};
  const double k0 = length(q1);
  const double k1 = length(q2);
  return k1 > 0.0 ? k0 * (k0 - 1.0) / k1 : -std::min({e.radii.x, e.radii.y, e.radii.z});
}

double distance(const Limb& l, Vec3 p) {
  const Vec3 pa = p - l.a;
  const Vec3 ba = l.b - l.a;
  const double h = clamp01(dot(pa, ba) / dot(ba, ba));
  return length(pa - ba * h) - mix(l.radiusA, l.radiusB, h);
}

// Polynomial smooth minimum: blends two surfaces over a width of k centimetres, which rounds
// the joins where neck meets shoulders or legs meet the body.
double smoothUnion(double a, double b, double k) {
  const double h = clamp01(0.5 + 0.5 * (b - a) / k);
  return mix(b, a, h) - k * h * (1.0 - h);
}

struct Part {
  enum class Kind { kEllipsoid, kLimb } kind;
  Ellipsoid ellipsoid;
  Limb limb;
  bool mirrored;
  double blend;  // smooth-union width with what comes before it
};

Part ellipsoid(Vec3 c, Vec3 r, double blend, bool mirrored = false) {
  return {Part::Kind::kEllipsoid, {c, r}, {}, mirrored, blend};
}
Part limb(Vec3 a, double ra, Vec3 b, double rb, double blend, bool mirrored = false) {
  return {Part::Kind::kLimb, {}, {a, ra, b, rb}, mirrored, blend};
}

std::vector<Part> cowModel() {
  return {
      // Barrel, deep and broad, with the hips and the shoulders standing out a little above it.
      ellipsoid({-4, 98, 0}, {76, 40, 33}, 0),
      ellipsoid({-54, 112, 0}, {28, 27, 30}, 12),
      ellipsoid({42, 106, 0}, {32, 34, 28}, 12),
      // Dewlap and brisket under the neck.
      ellipsoid({62, 84, 0}, {18, 22, 18}, 10),
      // Neck, reaching forward from the shoulders, the head carried low.
      limb({56, 110, 0}, 23, {86, 106, 0}, 16, 10),
      // Head, drawn a little large so that it reads at this size: broad skull, the face sloping
      // down, and the wide muzzle.
      ellipsoid({93, 110, 0}, {16, 14, 16}, 6),
      limb({97, 104, 0}, 15, {108, 80, 0}, 14, 5),
      ellipsoid({110, 72, 0}, {14, 11, 16}, 4),
      // Horns: out sideways from the poll, then curving up and a little forward.
      limb({91, 119, 9}, 5.0, {89, 125, 25}, 4.0, 2, true),
      limb({89, 125, 25}, 4.0, {93, 147, 29}, 2.2, 1, true),
      // Ears: broad leaves below and behind the horns, held out sideways and a little down.
      ellipsoid({84, 108, 25}, {6, 4, 12}, 2, true),
      // Front legs: forearm, cannon, hoof.
      limb({44, 80, 16}, 12, {46, 32, 16}, 7.5, 8, true),
      limb({46, 32, 16}, 7.5, {46, 6, 16}, 6.5, 5, true),
      ellipsoid({48, 4, 16}, {8, 4.5, 7}, 2, true),
      // Hind legs: thigh, the backward bend at the hock, cannon, hoof.
      limb({-52, 96, 17}, 17, {-60, 42, 15}, 8, 10, true),
      limb({-60, 42, 15}, 8, {-55, 6, 15}, 6.5, 5, true),
      ellipsoid({-53, 4, 15}, {8, 4.5, 7}, 2, true),
      // Tail: from the tail head off the back of the rump and down, swung a little towards the
      // viewer so that it shows clear of the hind leg, ending in a switch of hair.
      limb({-78, 120, 0}, 4.5, {-92, 100, 4}, 3.2, 3),
      limb({-92, 100, 4}, 3.2, {-96, 50, 12}, 2.6, 1),
      ellipsoid({-96, 43, 12}, {5, 10, 5}, 1),
      // Udder between the hind legs, and its teats.
      ellipsoid({-32, 62, 0}, {17, 12, 14}, 6),
      limb({-27, 54, 6}, 2.6, {-27, 44, 7}, 2.2, 1, true),
      limb({-38, 54, 6}, 2.6, {-38, 44, 7}, 2.2, 1, true),
  };
}

class Cow {
 public:
  Cow() : parts_(cowModel()) {}

  double distanceAt(Vec3 p) const {
    double d = 1e9;
    bool first = true;
    for (const Part& part : parts_) {
      const double here = partDistance(part, p);
      if (first) {
        d = here;
        first = false;
      } else {
        d = part.blend > 0.0 ? smoothUnion(d, here, part.blend) : std::min(d, here);
      }
    }
    return d;
  }

 private:
  static double partDistance(const Part& part, Vec3 p) {
    const auto one = [&](Vec3 q) {
      return part.kind == Part::Kind::kEllipsoid ? distance(part.ellipsoid, q)
                                                 : distance(part.limb, q);
    };
    // A mirrored part stands for its pair: measuring at |z| folds the -z twin onto the +z one.
    return part.mirrored ? one({p.x, p.y, p.z < 0.0 ? -p.z : p.z}) : one(p);
  }

  std::vector<Part> parts_;
};

// The view: from the cow's left, turned 48 degrees towards its head, 14 degrees above, so that
// the flank, the face with both horns and ears, and all four legs show. Orthographic, so that depth
// is a plain distance.
constexpr double kViewAzimuthDeg = 48.0;
constexpr double kViewElevationDeg = 14.0;
constexpr Vec3 kViewTarget{12, 72, 0};
constexpr double kPixelsPerCm = 0.555;
constexpr double kFarCm = 400.0;
constexpr int kCanvas = 200;

struct Camera {
  Vec3 forward;
  Vec3 right;
  Vec3 up;
};

Camera makeCamera() {
  const double az = kViewAzimuthDeg * kPi / 180.0;
  const double el = kViewElevationDeg * kPi / 180.0;
  const Vec3 towardViewer{sine(az) * cosine(el), sine(el), cosine(az) * cosine(el)};
  Camera c;
  c.forward = towardViewer * -1.0;
  c.right = normalized(cross(c.forward, {0, 1, 0}));
  c.up = cross(c.right, c.forward);
  return c;
}

// Depth along the ray where it meets the cow, or a negative number for a miss.
double march(const Cow& cow, Vec3 origin, Vec3 dir) {
  double t = 0.0;
  for (int step = 0; step < 400 && t < 2.0 * kFarCm; ++step) {
    const double d = cow.distanceAt(origin + dir * t);
    if (d < 0.01) {
      return t;
    }
    // Smooth unions and the tapered capsules are not exact distances: step a little short.
    t += 0.8 * d;
  }
  return -1.0;
}

// A little shading is mixed into the nearness so that the rounding of the body and the edges of
// legs, ears and horns show: the surface's facing towards a light above, left of and in front of
// the viewer. It moves a value by at most kShadingShare of the range, so the value stays first of
// all a nearness map, as the point-light scene needs.
constexpr double kShadingShare = 0.2;
constexpr Vec3 kShadingLightToward{-0.45, 0.75, 0.5};

Vec3 surfaceNormal(const Cow& cow, Vec3 p) {
  constexpr double e = 0.25;
  return normalized({cow.distanceAt(p + Vec3{e, 0, 0}) - cow.distanceAt(p - Vec3{e, 0, 0}),
                     cow.distanceAt(p + Vec3{0, e, 0}) - cow.distanceAt(p - Vec3{0, e, 0}),
                     cow.distanceAt(p + Vec3{0, 0, e}) - cow.distanceAt(p - Vec3{0, 0, e})});
}

// Share of the key-to-value mapping taken by the key's rank; the rest is linear in the key. Both
// are monotone, so a higher key always gives a higher value; the rank part spreads the values so
// that every level 1..255 is used rather than a few crowding the middle.
constexpr double kRankShare = 0.5;

}  // namespace

namespace {

// What each canvas pixel's ray found: the depth of the hit (negative for none) and how much the
// surface there faces the shading light.
struct Render {
  std::vector<double> depth;
  std::vector<double> facing;
  std::vector<int> hits;  // canvas indices of the pixels that meet the cow
};

Render renderCow() {
  const Cow cow;
  const Camera cam = makeCamera();
  const Vec3 towardLight =
      normalized(cam.right * kShadingLightToward.x + cam.up * kShadingLightToward.y -
                 cam.forward * kShadingLightToward.z);
  Render r;
  r.depth.assign(static_cast<std::size_t>(kCanvas) * kCanvas, -1.0);
  r.facing.assign(r.depth.size(), 0.0);
  for (int y = 0; y < kCanvas; ++y) {
    for (int x = 0; x < kCanvas; ++x) {
      const double u = (x + 0.5 - kCanvas / 2.0) / kPixelsPerCm;
      const double v = (kCanvas / 2.0 - (y + 0.5)) / kPixelsPerCm;
      const Vec3 origin = kViewTarget + cam.right * u + cam.up * v - cam.forward * kFarCm;
      const int i = y * kCanvas + x;
      const double t = march(cow, origin, cam.forward);
      if (t < 0.0) {
        continue;
      }
      if (x == 0 || y == 0 || x == kCanvas - 1 || y == kCanvas - 1) {
        throw std::runtime_error("the cow does not fit on the render canvas");
      }
      r.depth[i] = t;
      r.facing[i] = clamp01(dot(surfaceNormal(cow, origin + cam.forward * t), towardLight));
      r.hits.push_back(i);
    }
  }
  if (r.hits.empty()) {
    throw std::runtime_error("the view misses the cow");
  }
  return r;
}

// Values 1..255 for the hits: nearness with the shading cue mixed in, spread monotonically.
std::vector<std::uint8_t> heightValues(const Render& r) {
  double nearest = r.depth[r.hits.front()];
  double farthest = nearest;
  for (const int i : r.hits) {
    nearest = std::min(nearest, r.depth[i]);
    farthest = std::max(farthest, r.depth[i]);
  }
  std::vector<double> key(r.depth.size(), 0.0);
  for (const int i : r.hits) {
    const double nearness = (farthest - r.depth[i]) / (farthest - nearest);
    key[i] = (1.0 - kShadingShare) * nearness + kShadingShare * r.facing[i];
  }
  std::vector<int> order = r.hits;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] < key[b]; });
  // The linear part spans the keys from the 0.2 % to the 99.8 % point, so that the few nearest
  // pixels (the tip of the muzzle) do not stretch the range and leave the top levels unused.
  const std::size_t tail = order.size() / 500;
  const double lowKey = key[order[tail]];
  const double highKey = key[order[order.size() - 1 - tail]];
  std::vector<std::uint8_t> value(r.depth.size(), 0);
  const double n = static_cast<double>(order.size());
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const int i = order[rank];
    const double byRank = (static_cast<double>(rank) + 0.5) / n;
    const double byKey = clamp01((key[i] - lowKey) / (highKey - lowKey));
    const double t = kRankShare * byRank + (1.0 - kRankShare) * byKey;
    value[i] = static_cast<std::uint8_t>(
        1 + std::min<std::int64_t>(254, static_cast<std::int64_t>(std::floor(t * 255.0))));
  }
  return value;
}

}  // namespace

Bytes makeLogoScreen() {
  const Render render = renderCow();
  const std::vector<std::uint8_t> value = heightValues(render);
  int minX = kCanvas, maxX = -1, minY = kCanvas, maxY = -1;
  for (const int i : render.hits) {
    minX = std::min(minX, i % kCanvas);
    maxX = std::max(maxX, i % kCanvas);
    minY = std::min(minY, i / kCanvas);
    maxY = std::max(maxY, i / kCanvas);
  }
  // Centre the cow's bounding box on the screen centre.
  const int shiftX = kScreenWidth / 2 - (minX + maxX + 1) / 2;
  const int shiftY = kScreenHeight / 2 - (minY + maxY + 1) / 2;
  Bytes screen(kScreenBytes, 0);
  for (const int i : render.hits) {
    const int x = i % kCanvas + shiftX;
    const int y = i / kCanvas + shiftY;
    // Row 0 and column 0 have no place in the stored picture.
    if (x < 1 || y < 1 || x >= kScreenWidth || y >= kScreenHeight) {
      throw std::runtime_error("the cow does not fit on the screen");
    }
    screen[static_cast<std::size_t>(y) * kScreenWidth + x] = value[i];
  }
  return screen;
}

Bytes storeLogoImage(const Bytes& screen) {
  Bytes stored(kScreenBytes, 0);
  for (int r = 1; r < kScreenHeight; ++r) {
    const int y = kScreenHeight - r;
    std::copy_n(screen.begin() + static_cast<std::ptrdiff_t>(y) * kScreenWidth, kScreenWidth,
                stored.begin() + static_cast<std::ptrdiff_t>(r) * kScreenWidth);
  }
  return stored;
}

namespace {

constexpr int kCrop = 128;
constexpr int kCropLeft = kScreenWidth / 2 - kCrop / 2;
constexpr int kCropTop = kScreenHeight / 2 - kCrop / 2;

template <typename Colour>
RgbImage cropAroundCow(const Bytes& screen, Rgb background, Colour colour) {
  RgbImage image(kCrop, kCrop, background);
  for (int y = 0; y < kCrop; ++y) {
    for (int x = 0; x < kCrop; ++x) {
      const int sx = kCropLeft + x;
      const int sy = kCropTop + y;
      const std::uint8_t v = screen[static_cast<std::size_t>(sy) * kScreenWidth + sx];
      if (v != 0) {
        image.set(x, y, colour(sx, sy, v));
      }
    }
  }
  return image;
}

// The point-light scene's grey levels: colour index 256 - d for a point at scaled distance d,
// shown through a ramp that is black up to index 127 and rises to full white at 224.
std::uint8_t litLevel(int lightX, int lightY, int x, int y, int v) {
  const double dx = x - lightX;
  const double dy = y - lightY;
  const double dz = v - 200;
  const auto d = static_cast<int>(roundToInt(std::sqrt(dx * dx + dy * dy + dz * dz) / 1.28125));
  const int index = (256 - d) & 0xFF;
  const int level = index < 128   ? 0
                    : index < 192 ? (index - 128) / 2
                    : index < 224 ? index - 160
                                  : 63;
  return dacLevelTo8Bit(level);
}

}  // namespace

RgbImage logoPreviewGrey(const Bytes& screen) {
  return cropAroundCow(screen, Rgb{0, 0, 40},
                       [](int, int, std::uint8_t v) {
                         return Rgb{v, v, v};
                       })
      .enlarged(3);
}

RgbImage logoPreviewLit(const Bytes& screen) {
  RgbImage sheet(2 * kCrop + 2, 2 * kCrop + 2, Rgb{64, 64, 64});
  for (int k = 0; k < 4; ++k) {
    // The light's path: x = 150 sin t + 20 cos t + 160, y = 80 cos t + 30 sin t + 100.
    const double t = k * kPi / 2.0;
    const int lx =
        static_cast<int>(roundToInt(150.0 * sine(t)) + roundToInt(20.0 * cosine(t))) + 160;
    const int ly =
        static_cast<int>(roundToInt(80.0 * cosine(t)) + roundToInt(30.0 * sine(t))) + 100;
    const RgbImage panel = cropAroundCow(screen, Rgb{0, 0, 0}, [&](int x, int y, std::uint8_t v) {
      const std::uint8_t g = litLevel(lx, ly, x, y, v);
      return Rgb{g, g, g};
    });
    sheet.paste(panel, (k % 2) * (kCrop + 2), (k / 2) * (kCrop + 2));
  }
  return sheet.enlarged(2);
}

}  // namespace tools
