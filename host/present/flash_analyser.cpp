#include "host/present/flash_analyser.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>

#include "host/present/light.hpp"

namespace present {
namespace {

constexpr std::size_t kPixels = display::kPictureBytes;
constexpr std::uint32_t kQuarter = kPixels / 4;
static_assert(kPixels / 4 <= 0xFFFF * 4, "cell numbers fit 16 bits");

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

// A cell's transition at one picture, and whether it has been found to happen together with
// enough others to count.
struct Transition {
  std::uint16_t cell = 0;
  bool rising = false;
  bool counts = false;
};

// The transitions of the last second, and how many transitions that count each cell went
// through in it.
struct Window {
  std::vector<std::uint8_t> perCell;
  std::array<std::uint32_t, kFlashWindowPictures + 1> pixelsWith{};  // pixels in cells with k
  std::array<std::vector<Transition>, kFlashWindowPictures> ring;    // by picture
  // By direction (0 falling, 1 rising): each cell's latest transition (its picture), the pixels of
  // the cells whose latest lies within the last `together` pictures, and those of their
  // transitions that do not count yet (picture, place in the ring's slot), oldest first.
  std::array<std::vector<std::uint32_t>, 2> last;
  std::array<std::uint32_t, 2> area{};
  std::array<std::deque<std::pair<std::uint32_t, std::uint32_t>>, 2> waiting;

  void reset(std::uint32_t cells) {
    perCell.assign(cells, 0);
    for (auto& l : last) l.assign(cells, ~0U);
    pixelsWith.fill(0);
    pixelsWith[0] = kPixels;
  }

  void count(std::uint16_t c, int by, const std::vector<std::uint32_t>& pixelsIn) {
    pixelsWith[perCell[c]] -= pixelsIn[c];
    perCell[c] = static_cast<std::uint8_t>(perCell[c] + by);
    pixelsWith[perCell[c]] += pixelsIn[c];
  }

  // Picture `t` brings `now`. A transition counts once the cells that went the same way within
  // the last `together` pictures cover a quarter of the picture or more.
  void add(std::uint32_t t, std::vector<Transition>& now, std::uint32_t together,
           std::uint32_t quarter, const std::vector<std::uint32_t>& pixelsIn) {
    // The picture `together` back leaves the pictures that go together.
    if (t >= together) {
      const std::uint32_t gone = t - together;
      for (const Transition& n : ring[gone % kFlashWindowPictures])
        if (last[n.rising][n.cell] == gone) area[n.rising] -= pixelsIn[n.cell];
      for (auto& w : waiting)
        while (!w.empty() && w.front().first == gone) w.pop_front();
    }
    // The picture a second back leaves the second.
    std::vector<Transition>& slot = ring[t % kFlashWindowPictures];
    for (const Transition& old : slot)
      if (old.counts) count(old.cell, -1, pixelsIn);
    slot.swap(now);
    now.clear();
    for (std::uint32_t i = 0; i < slot.size(); ++i) {
      const Transition& n = slot[i];
      std::uint32_t& previous = last[n.rising][n.cell];
      if (previous != ~0U && previous + together > t) area[n.rising] -= pixelsIn[n.cell];
      previous = t;
      area[n.rising] += pixelsIn[n.cell];
      waiting[n.rising].emplace_back(t, i);
    }
    for (int d = 0; d < 2; ++d) {
      if (area[d] < quarter) continue;
      for (const auto& [picture, i] : waiting[d]) {
        Transition& n = ring[picture % kFlashWindowPictures][i];
        n.counts = true;
        count(n.cell, 1, pixelsIn);
      }
      waiting[d].clear();
    }
  }

  // The most transitions that a quarter of the picture or more went through, and that share.
  std::pair<int, double> quarterMost(std::uint32_t quarter) const {
    std::uint32_t atLeast = 0;
    for (int k = static_cast<int>(kFlashWindowPictures); k > 0; --k) {
      atLeast += pixelsWith[static_cast<std::size_t>(k)];
      if (atLeast >= quarter) return {k, static_cast<double>(atLeast) / kPixels};
    }
    return {0, 0.0};
  }
};

}  // namespace

// What the rules need of a colour: its relative luminance, and the linear light of its red and
// of its green and blue together.
struct Light {
  std::uint32_t y = 0, r = 0, gb = 0;
};

Light lightOf(std::uint32_t c) {
  return {relativeLuminance(c), kLinearLight[redOf(c)],
          kLinearLight[greenOf(c)] + kLinearLight[blueOf(c)]};
}

struct FlashAnalyser::State {
  int cellWidth = 2, cellHeight = 2, columns = 0, rows = 0;
  std::uint32_t cells = 0;
  std::vector<std::uint32_t> pixelsIn;
  std::vector<Leg> general, red;
  std::vector<Light> previous;  // each cell's light at the last picture
  // Each cell's last change of relative luminance: the picture it came at and its direction.
  std::vector<std::uint32_t> changedAt;
  std::vector<std::int8_t> changedUp;
  std::uint32_t together = 1;
  std::vector<Transition> generalNow, redNow;
  Window generalWindow, redWindow;
  int shift = -1;  // log2 of the pixels of every cell, when they are all the same power of two

  // The mean of a cell's sum, rounded to nearest.
  std::uint32_t mean(std::uint64_t sum, std::uint32_t cell) const {
    if (shift >= 0) return static_cast<std::uint32_t>((sum + (1U << shift >> 1)) >> shift);
    const std::uint64_t n = pixelsIn[cell];
    return static_cast<std::uint32_t>((sum + n / 2) / n);
  }
};

FlashAnalyser::FlashAnalyser(int cellWidth, int cellHeight, int together)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.together = static_cast<std::uint32_t>(together);
  s.cellWidth = cellWidth;
  s.cellHeight = cellHeight;
  s.columns = (display::kWidth + cellWidth - 1) / cellWidth;
  s.rows = (display::kHeight + cellHeight - 1) / cellHeight;
  s.cells = static_cast<std::uint32_t>(s.columns * s.rows);
  s.pixelsIn.assign(s.cells, 0);
  for (int y = 0; y < display::kHeight; ++y)
    for (int x = 0; x < display::kWidth; ++x)
      ++s.pixelsIn[static_cast<std::size_t>((y / cellHeight) * s.columns + x / cellWidth)];
  const std::uint32_t n = s.pixelsIn[0];
  if (std::all_of(s.pixelsIn.begin(), s.pixelsIn.end(), [&](std::uint32_t k) { return k == n; }) &&
      std::has_single_bit(n))
    s.shift = std::countr_zero(n);
  s.general.resize(s.cells);
  s.red.resize(s.cells);
  s.previous.resize(s.cells);
  s.changedAt.assign(s.cells, ~0U);
  s.changedUp.assign(s.cells, 0);
  s.generalWindow.reset(s.cells);
  s.redWindow.reset(s.cells);
}
FlashAnalyser::~FlashAnalyser() = default;

FlashCounts FlashAnalyser::add(const Picture& picture) {
  State& s = *state_;
  std::array<Light, 256> entries;
  if (picture.indexed())
    for (std::size_t e = 0; e < 256; ++e) entries[e] = lightOf((*picture.palette)[e]);
  const bool first = pictures_ == 0;
  // With the changes from the picture before (a sequence read from the record store), a cell
  // whose pixels and whose pixels' colours are all as before has the light it had: the plot
  // stays, exactly as when its light is measured again and found equal.
  const bool hinted = !first && picture.indexed() && picture.indicesXorBefore != nullptr &&
                      picture.dacXorBefore != nullptr;
  std::array<bool, 256> entryChanged{};
  if (hinted)
    for (std::size_t e = 0; e < 256; ++e)
      entryChanged[e] = (picture.dacXorBefore[3 * e] | picture.dacXorBefore[3 * e + 1] |
                         picture.dacXorBefore[3 * e + 2]) != 0;
  const bool anyEntryChanged =
      std::find(entryChanged.begin(), entryChanged.end(), true) != entryChanged.end();
  std::uint32_t inTransition = 0;
  std::uint32_t turningBack = 0;
  // Follows cell c's plots to its light at this picture.
  auto track = [&](std::uint32_t c, std::uint32_t y, std::uint32_t r, std::uint32_t gb) {
    // A plot that stays where it was does not move its legs.
    Light& before = s.previous[c];
    if (!first && y == before.y && r == before.r && gb == before.gb) return;
    if (!first && y != before.y) {
      // A cell left as it was changes nothing, measured or skipped: its last change stays.
      const bool up = y > before.y;
      if (s.changedAt[c] + 1 == pictures_ && (s.changedUp[c] != 0) != up)
        turningBack += s.pixelsIn[c];
      s.changedAt[c] = pictures_;
      s.changedUp[c] = up ? 1 : 0;
    }
    before = Light{y, r, gb};
    const std::uint32_t amount = r > gb ? r - gb : 0;
    const bool saturated = r > 0 && r >= 4 * std::uint64_t{gb};
    if (first) {
      s.general[c] = Leg{y, y, 0, false, false, false};
      s.red[c] = Leg{amount, amount, 0, false, saturated, saturated};
      return;
    }
    const bool g = follow<GeneralRule>(s.general[c], y, false);
    const bool red = follow<RedRule>(s.red[c], amount, saturated);
    if (g) s.generalNow.push_back({static_cast<std::uint16_t>(c), s.general[c].direction > 0});
    if (red) s.redNow.push_back({static_cast<std::uint16_t>(c), s.red[c].direction > 0});
    if (g || red) inTransition += s.pixelsIn[c];
  };
  // A whole row of cells as before, where the colours stayed: nothing of it to measure.
  auto rowsUnchanged = [&](int y0, int y1) {
    if (!hinted || anyEntryChanged) return false;
    const std::uint8_t* rows =
        picture.indicesXorBefore + static_cast<std::size_t>(y0) * display::kWidth;
    const std::size_t bytes = static_cast<std::size_t>(y1 - y0) * display::kWidth;
    return std::all_of(rows, rows + bytes, [](std::uint8_t b) { return b == 0; });
  };
  std::uint32_t c = 0;
  if (picture.indexed() && s.cellWidth == 2 && s.cellHeight == 2 && display::kWidth % 2 == 0 &&
      display::kHeight % 2 == 0) {
    // The usual cells of 2x2 pixels of an indexed picture, the same rules in a plainer loop.
    constexpr std::size_t kW = display::kWidth;
    for (int cy = 0; cy < s.rows; ++cy) {
      const std::size_t top = static_cast<std::size_t>(2 * cy) * kW;
      if (rowsUnchanged(2 * cy, 2 * cy + 2)) {
        c += static_cast<std::uint32_t>(s.columns);
        continue;
      }
      const std::uint8_t* i0 = picture.indices + top;
      const std::uint8_t* i1 = i0 + kW;
      for (std::size_t x = 0; x < kW; x += 2, ++c) {
        if (hinted) {
          const std::uint8_t* x0 = picture.indicesXorBefore + top + x;
          const bool moved = (x0[0] | x0[1] | x0[kW] | x0[kW + 1]) != 0;
          const bool recoloured =
              anyEntryChanged && (entryChanged[i0[x]] || entryChanged[i0[x + 1]] ||
                                  entryChanged[i1[x]] || entryChanged[i1[x + 1]]);
          if (!moved && !recoloured) continue;
        }
        const Light& a = entries[i0[x]];
        const Light& b = entries[i0[x + 1]];
        const Light& d = entries[i1[x]];
        const Light& e = entries[i1[x + 1]];
        const std::uint64_t sumY = std::uint64_t{a.y} + b.y + d.y + e.y;
        const std::uint64_t sumR = std::uint64_t{a.r} + b.r + d.r + e.r;
        const std::uint64_t sumGB = std::uint64_t{a.gb} + b.gb + d.gb + e.gb;
        track(c, static_cast<std::uint32_t>((sumY + 2) >> 2),
              static_cast<std::uint32_t>((sumR + 2) >> 2),
              static_cast<std::uint32_t>((sumGB + 2) >> 2));
      }
    }
  } else {
    for (int cy = 0; cy < s.rows; ++cy) {
      const int y0 = cy * s.cellHeight;
      const int y1 = std::min(display::kHeight, y0 + s.cellHeight);
      if (rowsUnchanged(y0, y1)) {
        c += static_cast<std::uint32_t>(s.columns);
        continue;
      }
      for (int cx = 0; cx < s.columns; ++cx, ++c) {
        const int x0 = cx * s.cellWidth;
        const int x1 = std::min(display::kWidth, x0 + s.cellWidth);
        if (hinted) {
          bool same = true;
          for (int y = y0; y < y1 && same; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * display::kWidth;
            for (int x = x0; x < x1; ++x) {
              const std::size_t p = row + static_cast<std::size_t>(x);
              if (picture.indicesXorBefore[p] != 0 ||
                  (anyEntryChanged && entryChanged[picture.indices[p]])) {
                same = false;
                break;
              }
            }
          }
          if (same) continue;
        }
        std::uint64_t sumY = 0, sumR = 0, sumGB = 0;
        for (int y = y0; y < y1; ++y) {
          const std::size_t row = static_cast<std::size_t>(y) * display::kWidth;
          for (int x = x0; x < x1; ++x) {
            const std::size_t p = row + static_cast<std::size_t>(x);
            const Light l =
                picture.indexed() ? entries[picture.indices[p]] : lightOf((*picture.rgb)[p]);
            sumY += l.y;
            sumR += l.r;
            sumGB += l.gb;
          }
        }
        track(c, s.mean(sumY, c), s.mean(sumR, c), s.mean(sumGB, c));
      }
    }
  }
  s.generalWindow.add(pictures_, s.generalNow, s.together, kQuarter, s.pixelsIn);
  s.redWindow.add(pictures_, s.redNow, s.together, kQuarter, s.pixelsIn);
  ++pictures_;

  FlashCounts counts;
  std::tie(counts.generalTransitions, counts.generalShare) = s.generalWindow.quarterMost(kQuarter);
  std::tie(counts.redTransitions, counts.redShare) = s.redWindow.quarterMost(kQuarter);
  counts.pixelsInTransition = inTransition;
  counts.pixelsTurningBack = turningBack;
  return counts;
}

std::vector<FlashSecond> flashSeconds(const std::vector<FlashCounts>& counts) {
  std::vector<FlashSecond> seconds;
  for (std::uint32_t t = 0; t < counts.size(); ++t) {
    const std::uint32_t second = t / kFlashWindowPictures;
    if (seconds.size() <= second) seconds.push_back({second, t, counts[t]});
    FlashSecond& s = seconds.back();
    if (counts[t].mostTransitions() > s.worst.mostTransitions()) {
      s.worst = counts[t];
      s.worstEnd = t;
    }
  }
  return seconds;
}

}  // namespace present
