#include "host/present/flash_analyser.hpp"

#include <algorithm>
#include <array>

#include "host/present/light.hpp"

namespace present {
namespace {

constexpr std::size_t kPixels = display::kPictureBytes;
constexpr std::uint32_t kQuarter = kPixels / 4;

// One pixel's plot of one quantity, followed leg by leg: from the last turning point (`pivot`) to
// the furthest value since (`extreme`). Before the plot has first moved by the threshold,
// `pivot` and `extreme` are its lowest and highest values so far.
struct Leg {
  std::uint32_t pivot = 0;
  std::uint32_t extreme = 0;
  std::int8_t direction = 0;  // +1 rising, -1 falling, 0 not yet moved by the threshold
  bool counted = false;       // this leg has been counted as a transition
  bool pivotRed = false;      // the states at both ends are saturated red (red plot only)
  bool extremeRed = false;
};

// The two rules: how far a plot must move to turn, and whether a leg is a transition.
struct GeneralRule {
  static bool moved(std::uint32_t by) { return by >= kGeneralChange; }
  static bool counts(const Leg& l) { return std::min(l.pivot, l.extreme) < kDarkerBelow; }
};
struct RedRule {
  static bool moved(std::uint32_t by) { return by > kRedChange; }
  static bool counts(const Leg& l) { return l.pivotRed || l.extremeRed; }
};

// Follows the plot to `value` (a state that is saturated red or not); true when a transition
// counts at this picture.
template <typename Rule>
bool follow(Leg& l, std::uint32_t value, bool red) {
  switch (l.direction) {
    case 0:
      if (value < l.pivot) {
        l.pivot = value;
        l.pivotRed = red;
      }
      if (value > l.extreme) {
        l.extreme = value;
        l.extremeRed = red;
      }
      if (!Rule::moved(l.extreme - l.pivot)) return false;
      // The spread grew on the side `value` is on: a rise from the lowest, or a fall from the
      // highest.
      if (value == l.extreme) {
        l.direction = 1;
      } else {
        std::swap(l.pivot, l.extreme);
        std::swap(l.pivotRed, l.extremeRed);
        l.direction = -1;
      }
      break;
    case 1:
      if (value >= l.extreme) {
        l.extreme = value;
        l.extremeRed = red;
      } else if (Rule::moved(l.extreme - value)) {
        l = Leg{l.extreme, value, -1, false, l.extremeRed, red};
      }
      break;
    default:
      if (value <= l.extreme) {
        l.extreme = value;
        l.extremeRed = red;
      } else if (Rule::moved(value - l.extreme)) {
        l = Leg{l.extreme, value, 1, false, l.extremeRed, red};
      }
      break;
  }
  if (l.direction == 0 || l.counted || !Rule::counts(l)) return false;
  l.counted = true;
  return true;
}

// How many transitions each pixel went through in the last second, and how many pixels have each
// count.
struct WindowCounts {
  std::array<std::uint8_t, kPixels> perPixel{};
  std::array<std::uint32_t, kFlashWindowPictures + 1> pixelsWith{};
  std::array<std::vector<std::uint16_t>, kFlashWindowPictures> ring;  // the pixels, per picture

  WindowCounts() { pixelsWith[0] = kPixels; }

  void add(std::uint32_t slot, std::vector<std::uint16_t>& now) {
    std::vector<std::uint16_t>& old = ring[slot];
    for (std::uint16_t p : old) {
      --pixelsWith[perPixel[p]];
      ++pixelsWith[--perPixel[p]];
    }
    for (std::uint16_t p : now) {
      --pixelsWith[perPixel[p]];
      ++pixelsWith[++perPixel[p]];
    }
    old.swap(now);
    now.clear();
  }

  // The most transitions that a quarter of the picture or more went through, and that share.
  std::pair<int, double> quarterMost() const {
    std::uint32_t atLeast = 0;
    for (int k = static_cast<int>(kFlashWindowPictures); k > 0; --k) {
      atLeast += pixelsWith[static_cast<std::size_t>(k)];
      if (atLeast >= kQuarter) return {k, static_cast<double>(atLeast) / kPixels};
    }
    return {0, 0.0};
  }
};

}  // namespace

struct FlashAnalyser::Pixels {
  std::array<std::uint32_t, kPixels> colour{};
  std::array<Leg, kPixels> general{};
  std::array<Leg, kPixels> red{};
  std::vector<std::uint16_t> generalNow, redNow;
  WindowCounts generalWindow, redWindow;
};

FlashAnalyser::FlashAnalyser() : pixels_(std::make_unique<Pixels>()) {}
FlashAnalyser::~FlashAnalyser() = default;

FlashCounts FlashAnalyser::add(const Picture& picture) {
  Pixels& s = *pixels_;
  const bool first = pictures_ == 0;
  std::uint32_t inTransition = 0;
  for (std::size_t i = 0; i < kPixels; ++i) {
    const std::uint32_t c =
        picture.indexed() ? (*picture.palette)[picture.indices[i]] : (*picture.rgb)[i];
    if (!first && c == s.colour[i]) continue;  // an unchanged pixel's plot stays where it was
    s.colour[i] = c;
    const std::uint32_t y = relativeLuminance(c);
    const Redness r = rednessOf(c);
    if (first) {
      s.general[i] = Leg{y, y, 0, false, false, false};
      s.red[i] = Leg{r.amount, r.amount, 0, false, r.saturated, r.saturated};
      continue;
    }
    const bool g = follow<GeneralRule>(s.general[i], y, false);
    const bool red = follow<RedRule>(s.red[i], r.amount, r.saturated);
    if (g) s.generalNow.push_back(static_cast<std::uint16_t>(i));
    if (red) s.redNow.push_back(static_cast<std::uint16_t>(i));
    if (g || red) ++inTransition;
  }
  const std::uint32_t slot = pictures_ % kFlashWindowPictures;
  s.generalWindow.add(slot, s.generalNow);
  s.redWindow.add(slot, s.redNow);
  ++pictures_;

  FlashCounts counts;
  std::tie(counts.generalTransitions, counts.generalShare) = s.generalWindow.quarterMost();
  std::tie(counts.redTransitions, counts.redShare) = s.redWindow.quarterMost();
  counts.pixelsInTransition = inTransition;
  return counts;
}

}  // namespace present
