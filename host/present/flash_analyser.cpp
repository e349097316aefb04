#include "host/present/flash_analyser.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "host/present/light.hpp"

#if defined(__GNUC__) || defined(__clang__)
#define INTRO_ALWAYS_INLINE [[gnu::always_inline]] inline
#define INTRO_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define INTRO_ALWAYS_INLINE inline
#define INTRO_ALWAYS_INLINE_LAMBDA
#endif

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

// The two rules: how far a plot must move to turn (`turn` or more), and whether a leg is a
// transition.
struct GeneralRule {
  static constexpr std::uint32_t turn = kGeneralChange;
  static bool counts(const Leg& l) { return std::min(l.pivot, l.extreme) < kDarkerBelow; }
};
struct RedRule {
  static constexpr std::uint32_t turn = kRedChange + 1;  // more than kRedChange
  static bool counts(const Leg& l) { return l.pivotRed || l.extremeRed; }
};

// Follows a plot that has not yet moved by the threshold to `value`; true when a transition
// counts at this picture.
template <typename Rule>
bool start(Leg& l, std::uint32_t value, bool red) {
  if (value < l.pivot) {
    l.pivot = value;
    l.pivotRed = red;
  }
  if (value > l.extreme) {
    l.extreme = value;
    l.extremeRed = red;
  }
  if (l.extreme - l.pivot < Rule::turn) return false;
  // The spread grew on the side `value` is on: a rise from the lowest, or a fall from the highest.
  if (value == l.extreme) {
    l.direction = 1;
  } else {
    std::swap(l.pivot, l.extreme);
    std::swap(l.pivotRed, l.extremeRed);
    l.direction = -1;
  }
  if (!Rule::counts(l)) return false;
  l.counted = true;
  return true;
}

// Follows the plot to `value` (a state that is saturated red or not); true when a transition
// counts at this picture. A leg goes on where the plot goes further its way, turns where it comes
// back by the threshold or more (the extreme becomes the pivot of a new leg the other way), and
// stays otherwise. The show's light flickers (over the whole show, about two changes of a cell's
// light in five make a transition), so the choice is made with selections rather than branches.
template <typename Rule>
INTRO_ALWAYS_INLINE bool follow(Leg& l, std::uint32_t value, bool red) {
  if (l.direction == 0) [[unlikely]]
    return start<Rule>(l, value, red);
  // How far the plot went its leg's way from the extreme (values are below 2^26).
  const std::int32_t further =
      (static_cast<std::int32_t>(value) - static_cast<std::int32_t>(l.extreme)) * l.direction;
  const bool on = further >= 0;
  const bool turns = further <= -static_cast<std::int32_t>(Rule::turn);
  const std::uint32_t extreme = l.extreme;
  const bool extremeRed = l.extremeRed;
  l.pivot = turns ? extreme : l.pivot;
  l.pivotRed = turns ? extremeRed : l.pivotRed;
  l.extreme = on || turns ? value : extreme;
  l.extremeRed = on || turns ? red : extremeRed;
  l.direction = static_cast<std::int8_t>(turns ? -l.direction : l.direction);
  const bool counted = l.counted && !turns;
  const bool now = !counted && Rule::counts(l);
  l.counted = counted || now;
  return now;
}

// The cells with a transition at one picture, as cell * 2 + 1 when rising and cell * 2 when
// falling, in the order found.
struct Transitions {
  std::vector<std::uint32_t> cells;  // room for every cell
  std::uint32_t size = 0;
};

// The transitions of the last second, and how many transitions that count each cell went
// through in it.
struct Window {
  std::vector<std::uint8_t> perCell;
  // Pixels in cells that went through k transitions or more (k from 1): a cell's count going up
  // from k - 1 to k adds its pixels to atLeast[k] alone, and going down from k takes them from it.
  std::array<std::uint32_t, kFlashWindowPictures + 1> atLeast{};
  // By picture, then direction: the cells with a transition, and whether they count. A picture's
  // transitions of one direction all come to count at once (or never): when the cells that went
  // that way within the last `together` pictures first cover a quarter of the picture.
  struct Slot {
    std::array<std::vector<std::uint16_t>, 2> cells;
    std::array<bool, 2> counts{};
  };
  std::array<Slot, kFlashWindowPictures> ring;
  // By direction: each cell's latest transition (its picture), and the pixels of the cells whose
  // latest lies within the last `together` pictures.
  std::array<std::vector<std::uint32_t>, 2> last;
  std::array<std::uint32_t, 2> area{};
  std::array<std::vector<std::uint16_t>, 2> split;  // a picture's transitions by direction

  void reset(std::uint32_t cells) {
    perCell.assign(cells, 0);
    for (auto& l : last) l.assign(cells, ~0U);
    for (auto& s : split) s.assign(cells, 0);
    atLeast.fill(0);
  }

  // The pixels of cell c: `kEach` each, or as pixelsIn has them where kEach is 0.
  template <std::uint32_t kEach>
  struct Pixels {
    const std::uint32_t* in;
    std::uint32_t operator()(std::uint32_t c) const { return kEach != 0 ? kEach : in[c]; }
  };

  template <typename P>
  void count(const std::vector<std::uint16_t>& cells, int by, P pixels) {
    std::uint8_t* const per = perCell.data();
    std::uint32_t* const at = atLeast.data();
    if (by > 0) {
      for (const std::uint16_t c : cells) {
        const std::uint8_t k = per[c];
        per[c] = static_cast<std::uint8_t>(k + 1);
        at[k + 1] += pixels(c);
      }
    } else {
      for (const std::uint16_t c : cells) {
        const std::uint8_t k = per[c];
        per[c] = static_cast<std::uint8_t>(k - 1);
        at[k] -= pixels(c);
      }
    }
  }

  // Picture `t` brings `now`. A transition counts once the cells that went the same way within
  // the last `together` pictures (at most a second) cover a quarter of the picture or more.
  // `each` is the pixels of every cell where they are all alike, else 0.
  void add(std::uint32_t t, const Transitions& now, std::uint32_t together, std::uint32_t quarter,
           const std::vector<std::uint32_t>& pixelsIn, std::uint32_t each) {
    if (each == 4)
      add(t, now, together, quarter, Pixels<4>{pixelsIn.data()});
    else
      add(t, now, together, quarter, Pixels<0>{pixelsIn.data()});
  }

  template <typename P>
  void add(std::uint32_t t, const Transitions& now, std::uint32_t together, std::uint32_t quarter,
           P pixels) {
    // The picture `together` back leaves the pictures that go together.
    if (t >= together) {
      const std::uint32_t gone = t - together;
      const Slot& g = ring[gone % kFlashWindowPictures];
      for (int d = 0; d < 2; ++d) {
        const std::uint32_t* const latest = last[d].data();
        std::uint32_t a = area[d];
        for (const std::uint16_t c : g.cells[d]) a -= latest[c] == gone ? pixels(c) : 0;
        area[d] = a;
      }
    }
    // The picture a second back leaves the second.
    Slot& slot = ring[t % kFlashWindowPictures];
    for (int d = 0; d < 2; ++d) {
      if (slot.counts[d]) count(slot.cells[d], -1, pixels);
      slot.counts[d] = false;
    }
    // This picture's transitions by direction (each written to both, kept in one).
    std::uint16_t* const down = split[0].data();
    std::uint16_t* const up = split[1].data();
    std::uint32_t downs = 0, ups = 0;
    for (std::uint32_t i = 0; i < now.size; ++i) {
      const std::uint32_t c = now.cells[i];
      down[downs] = up[ups] = static_cast<std::uint16_t>(c >> 1);
      ups += c & 1;
      downs += (c & 1) ^ 1;
    }
    slot.cells[0].assign(down, down + downs);
    slot.cells[1].assign(up, up + ups);
    for (int d = 0; d < 2; ++d) {
      std::uint32_t* const latest = last[d].data();
      std::uint32_t a = area[d];
      for (const std::uint16_t c : slot.cells[d]) {
        const std::uint32_t previous = latest[c];
        a += previous != ~0U && previous + together > t ? 0 : pixels(c);
        latest[c] = t;
      }
      area[d] = a;
    }
    for (int d = 0; d < 2; ++d) {
      if (area[d] < quarter) continue;
      for (std::uint32_t p = t + 1 - std::min(together, t + 1); p <= t; ++p) {
        Slot& waiting = ring[p % kFlashWindowPictures];
        if (waiting.counts[d]) continue;
        waiting.counts[d] = true;
        count(waiting.cells[d], 1, pixels);
      }
    }
  }

  // The most transitions that a quarter of the picture or more went through, and that share.
  std::pair<int, double> quarterMost(std::uint32_t quarter) const {
    for (int k = static_cast<int>(kFlashWindowPictures); k > 0; --k) {
      const std::uint32_t pixels = atLeast[static_cast<std::size_t>(k)];
      if (pixels >= quarter) return {k, static_cast<double>(pixels) / kPixels};
    }
    return {0, 0.0};
  }
};

// What the rules need of a colour: its relative luminance, and the linear light of its red and
// of its green and blue together.
struct Light {
  std::uint32_t y = 0, r = 0, gb = 0;
};

Light lightOf(std::uint32_t c) {
  return {relativeLuminance(c), kLinearLight[redOf(c)],
          kLinearLight[greenOf(c)] + kLinearLight[blueOf(c)]};
}

// A cell's luminance and red in one word, y | r << 32: the sums of four such words are the sums
// of their parts (each below 2^27), and their means are taken in one step.
constexpr std::uint64_t yrOf(std::uint32_t y, std::uint32_t r) {
  return y | std::uint64_t{r} << 32;
}
constexpr std::uint64_t kYrHalf = yrOf(2, 2);
constexpr std::uint64_t kYrMeanMask = yrOf(0x3FFFFFFF, 0x3FFFFFFF);
static_assert(4 * (kLightOne + 2) + 2 < (1U << 30), "four lights of a cell fit 30 bits");

// All that is followed of one cell, side by side.
struct Cell {
  std::uint64_t lastYr = 0;  // the light at the last picture: luminance and red (yrOf)
  std::uint32_t lastGb = 0;  // and green and blue
  // The last change of relative luminance: the picture it came at, times 2, plus 1 when it was a
  // rise (~0U before the first; pictures are counted below 2^31, a year at 70 a second).
  std::uint32_t changed = ~0U;
  Leg general, red;

  // The light at the first picture: where the plots start.
  void begin(std::uint32_t y, std::uint32_t r, std::uint32_t gb) {
    lastYr = yrOf(y, r);
    lastGb = gb;
    const std::uint32_t amount = r > gb ? r - gb : 0;
    const bool saturated = r > 0 && r >= 4 * std::uint64_t{gb};
    general = Leg{y, y, 0, false, false, false};
    red = Leg{amount, amount, 0, false, saturated, saturated};
  }
};

// One picture after the first, followed cell by cell: the analyser's state as plain arrays and
// the picture's tallies, kept at hand (in registers) by the loops over the cells.
struct Pass {
  Cell* cells;
  std::uint32_t* generalNow;  // the transitions found (Transitions)
  std::uint32_t* redNow;
  std::uint32_t generalSize = 0, redSize = 0;
  std::uint32_t changedNow = 0;     // a change at this picture, as State::changed has it, a fall
  std::uint32_t changedBefore = 0;  // a change at the picture before, a fall
  std::uint32_t inTransition = 0;
  std::uint32_t turningBack = 0;

  // Follows cell c (of `pixels` pixels) to its light at this picture: its luminance and red
  // (yrOf), and its green and blue.
  INTRO_ALWAYS_INLINE void track(std::uint32_t c, std::uint64_t yr, std::uint32_t gb,
                                 std::uint32_t pixels) {
    // A plot that stays where it was does not move its legs.
    Cell& cell = cells[c];
    const std::uint64_t yrBefore = cell.lastYr;
    if (yr == yrBefore && gb == cell.lastGb) return;
    cell.lastYr = yr;
    cell.lastGb = gb;
    const auto y = static_cast<std::uint32_t>(yr);
    const auto r = static_cast<std::uint32_t>(yr >> 32);
    const auto yBefore = static_cast<std::uint32_t>(yrBefore);
    if (y != yBefore) {
      // A cell left as it was changes nothing, measured or skipped: its last change stays. Its
      // light turns back where it changed at the picture before the other way.
      const std::uint32_t up = y > yBefore ? 1 : 0;
      turningBack += cell.changed == (changedBefore | (up ^ 1)) ? pixels : 0;
      cell.changed = changedNow | up;
    }
    const std::uint32_t amount = r > gb ? r - gb : 0;
    const bool saturated = r > 0 && r >= 4 * std::uint64_t{gb};
    const bool g = follow<GeneralRule>(cell.general, y, false);
    // A plot with no red that rests at none (not yet moved, or falling to none) stays as it is:
    // following it there would change nothing (a state with no red is not a saturated red, and
    // a leg that counts has been counted). Most of the show's cells have no red.
    const bool rd = ((amount | cell.red.extreme) != 0 || cell.red.direction == 1) &&
                    follow<RedRule>(cell.red, amount, saturated);
    // Written either way, kept when found.
    generalNow[generalSize] = c << 1 | (cell.general.direction > 0 ? 1 : 0);
    generalSize += g ? 1 : 0;
    redNow[redSize] = c << 1 | (cell.red.direction > 0 ? 1 : 0);
    redSize += rd ? 1 : 0;
    inTransition += g || rd ? pixels : 0;
  }
};

// How the 2x2 loop finds the cells to measure: every cell; or, with the picture's changes from
// the one before, the cells whose pixels changed index, four cells at a time (a cell measured
// without need is found as it was). Where a colour changed, every cell is measured: in the show's
// pictures with a change of colours (a fade, a flash, a cycle of colours), nearly every cell uses
// a changed entry, and looking for the few that do not costs more than measuring them.
enum class Measure { every, moved };

// The usual cells of 2x2 pixels of an indexed picture after the first, in a plainer loop: each
// palette entry's light made once into the words that sum.
template <Measure kMeasure>
void cellsOf2x2(Pass& pass, const Picture& p) {
  constexpr std::size_t kW = display::kWidth;
  static_assert(kW % 8 == 0 && display::kHeight % 2 == 0);
  std::array<std::uint64_t, 256> yrs;
  std::array<std::uint32_t, 256> gbs;
  for (std::size_t e = 0; e < 256; ++e) {
    const Light l = lightOf((*p.palette)[e]);
    yrs[e] = yrOf(l.y, l.r);
    gbs[e] = l.gb;
  }
  Pass s = pass;  // a copy of its own, that the loop may keep in registers
  for (std::size_t cy = 0; cy < display::kHeight / 2; ++cy) {
    const std::uint8_t* i0 = p.indices + 2 * cy * kW;
    const std::uint8_t* i1 = i0 + kW;
    const auto c0 = static_cast<std::uint32_t>(cy * kW / 2);
    auto cell = [&](std::size_t x) INTRO_ALWAYS_INLINE_LAMBDA {
      const std::uint64_t yr =
          ((yrs[i0[x]] + yrs[i0[x + 1]] + yrs[i1[x]] + yrs[i1[x + 1]] + kYrHalf) >> 2) &
          kYrMeanMask;
      const std::uint32_t gb = (gbs[i0[x]] + gbs[i0[x + 1]] + gbs[i1[x]] + gbs[i1[x + 1]] + 2) >> 2;
      s.track(c0 + static_cast<std::uint32_t>(x / 2), yr, gb, 4);
    };
    if constexpr (kMeasure == Measure::every) {
      for (std::size_t x = 0; x < kW; x += 2) cell(x);
    } else {
      const std::uint8_t* x0 = p.indicesXorBefore + 2 * cy * kW;
      const std::uint8_t* x1 = x0 + kW;
      for (std::size_t x = 0; x < kW; x += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, x0 + x, 8);
        std::memcpy(&b, x1 + x, 8);
        if ((a | b) != 0) {
          cell(x);
          cell(x + 2);
          cell(x + 4);
          cell(x + 6);
        }
      }
    }
  }
  pass = s;
}

}  // namespace

struct FlashAnalyser::State {
  int cellWidth = 2, cellHeight = 2, columns = 0, rows = 0;
  std::uint32_t cells = 0;
  std::vector<std::uint32_t> pixelsIn;
  std::vector<Cell> cellStates;
  std::uint32_t together = 1;
  Transitions generalNow, redNow;
  Window generalWindow, redWindow;
  int shift = -1;  // log2 of the pixels of every cell, when they are all the same power of two

  // The mean of a cell's sum, rounded to nearest.
  std::uint32_t mean(std::uint64_t sum, std::uint32_t cell) const {
    if (shift >= 0) return static_cast<std::uint32_t>((sum + (1U << shift >> 1)) >> shift);
    const std::uint64_t n = pixelsIn[cell];
    return static_cast<std::uint32_t>((sum + n / 2) / n);
  }

  Pass pass(std::uint32_t picture) {
    Pass p{cellStates.data(), generalNow.cells.data(), redNow.cells.data()};
    p.changedNow = picture << 1;
    p.changedBefore = (picture - 1) << 1;
    return p;
  }

  // Any picture, cells of any size: the light of each cell measured (or found as before, from
  // the picture's changes), the first picture's as where the plots start.
  void measure(const Picture& picture, Pass* pass, bool hinted, bool anyEntryChanged);
};

FlashAnalyser::FlashAnalyser(int cellWidth, int cellHeight, int together)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.together = static_cast<std::uint32_t>(std::clamp(together, 1, int{kFlashWindowPictures}));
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
  s.cellStates.assign(s.cells, Cell{});
  s.generalNow.cells.assign(s.cells, 0);
  s.redNow.cells.assign(s.cells, 0);
  s.generalWindow.reset(s.cells);
  s.redWindow.reset(s.cells);
}
FlashAnalyser::~FlashAnalyser() = default;

void FlashAnalyser::State::measure(const Picture& p, Pass* pass, bool hinted,
                                   bool anyEntryChanged) {
  std::array<Light, 256> entries;
  if (p.indexed())
    for (std::size_t e = 0; e < 256; ++e) entries[e] = lightOf((*p.palette)[e]);
  std::array<bool, 256> entryChanged{};
  if (hinted)
    for (std::size_t e = 0; e < 256; ++e)
      entryChanged[e] =
          (p.dacXorBefore[3 * e] | p.dacXorBefore[3 * e + 1] | p.dacXorBefore[3 * e + 2]) != 0;
  // A whole row of cells as before, where the colours stayed: nothing of it to measure.
  auto rowsUnchanged = [&](int y0, int y1) {
    if (!hinted || anyEntryChanged) return false;
    const std::uint8_t* rows = p.indicesXorBefore + static_cast<std::size_t>(y0) * display::kWidth;
    const std::size_t bytes = static_cast<std::size_t>(y1 - y0) * display::kWidth;
    return std::all_of(rows, rows + bytes, [](std::uint8_t b) { return b == 0; });
  };
  std::uint32_t c = 0;
  for (int cy = 0; cy < rows; ++cy) {
    const int y0 = cy * cellHeight;
    const int y1 = std::min(display::kHeight, y0 + cellHeight);
    if (rowsUnchanged(y0, y1)) {
      c += static_cast<std::uint32_t>(columns);
      continue;
    }
    for (int cx = 0; cx < columns; ++cx, ++c) {
      const int x0 = cx * cellWidth;
      const int x1 = std::min(display::kWidth, x0 + cellWidth);
      if (hinted) {
        bool same = true;
        for (int y = y0; y < y1 && same; ++y) {
          const std::size_t row = static_cast<std::size_t>(y) * display::kWidth;
          for (int x = x0; x < x1; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            if (p.indicesXorBefore[i] != 0 || (anyEntryChanged && entryChanged[p.indices[i]])) {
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
          const std::size_t i = row + static_cast<std::size_t>(x);
          const Light l = p.indexed() ? entries[p.indices[i]] : lightOf((*p.rgb)[i]);
          sumY += l.y;
          sumR += l.r;
          sumGB += l.gb;
        }
      }
      const std::uint32_t y = mean(sumY, c), r = mean(sumR, c), gb = mean(sumGB, c);
      if (pass == nullptr)
        cellStates[c].begin(y, r, gb);
      else
        pass->track(c, yrOf(y, r), gb, pixelsIn[c]);
    }
  }
}

FlashCounts FlashAnalyser::add(const Picture& picture) {
  State& s = *state_;
  const bool first = pictures_ == 0;
  // With the changes from the picture before (a sequence read from the record store), a cell
  // whose pixels and whose pixels' colours are all as before has the light it had: the plot
  // stays, exactly as when its light is measured again and found equal.
  const bool hinted = !first && picture.indexed() && picture.indicesXorBefore != nullptr &&
                      picture.dacXorBefore != nullptr;
  const bool anyEntryChanged =
      hinted && std::any_of(picture.dacXorBefore, picture.dacXorBefore + 768,
                            [](std::uint8_t b) { return b != 0; });
  Pass pass = s.pass(pictures_);
  if (first || !picture.indexed() || s.cellWidth != 2 || s.cellHeight != 2)
    s.measure(picture, first ? nullptr : &pass, hinted, anyEntryChanged);
  else if (!hinted || anyEntryChanged)
    cellsOf2x2<Measure::every>(pass, picture);
  else
    cellsOf2x2<Measure::moved>(pass, picture);
  s.generalNow.size = pass.generalSize;
  s.redNow.size = pass.redSize;
  const std::uint32_t each = s.shift >= 0 ? 1U << s.shift : 0;
  s.generalWindow.add(pictures_, s.generalNow, s.together, kQuarter, s.pixelsIn, each);
  s.redWindow.add(pictures_, s.redNow, s.together, kQuarter, s.pixelsIn, each);
  ++pictures_;

  FlashCounts counts;
  std::tie(counts.generalTransitions, counts.generalShare) = s.generalWindow.quarterMost(kQuarter);
  std::tie(counts.redTransitions, counts.redShare) = s.redWindow.quarterMost(kQuarter);
  counts.pixelsInTransition = pass.inTransition;
  counts.pixelsTurningBack = pass.turningBack;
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
