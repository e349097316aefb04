#include "host/present/scaler.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace present {

Rect pictureRect(int outW, int outH, Aspect aspect) {
  if (outW <= 0 || outH <= 0) return {};
  if (aspect == Aspect::stretch) return {0, 0, outW, outH};
  // The shape as a ratio: 4:3, or 320:200 = 8:5.
  const long long shapeW = aspect == Aspect::fourThree ? 4 : 8;
  const long long shapeH = aspect == Aspect::fourThree ? 3 : 5;
  int w = outW;
  int h = outH;
  if (static_cast<long long>(outW) * shapeH <= static_cast<long long>(outH) * shapeW) {
    h = static_cast<int>((static_cast<long long>(outW) * shapeH * 2 + shapeW) / (2 * shapeW));
  } else {
    w = static_cast<int>((static_cast<long long>(outH) * shapeW * 2 + shapeH) / (2 * shapeH));
  }
  w = std::clamp(w, 1, outW);
  h = std::clamp(h, 1, outH);
  return {(outW - w) / 2, (outH - h) / 2, w, h};
}

std::vector<Tap> axisTaps(int source, int destination, Filter filter) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(destination, 0)));
  if (source <= 0 || destination <= 0) return taps;
  const long long s = source;
  const long long d = destination;
  for (long long i = 0; i < d; ++i) {
    Tap& t = taps[static_cast<std::size_t>(i)];
    if (filter == Filter::nearest) {
      // The source pixel under the destination pixel's centre.
      const long long p = std::min((2 * i + 1) * s / (2 * d), s - 1);
      t.first = t.second = static_cast<std::uint16_t>(p);
      continue;
    }
    // Sharp works on the picture enlarged `whole` times with nearest, the smallest whole factor
    // that reaches the destination size, so that the linear step only ever shrinks (by less than
    // half) and blends at most one destination pixel at each seam; linear on the picture.
    const long long whole = filter == Filter::sharp ? std::max(1LL, (d + s - 1) / s) : 1;
    const long long n = s * whole;
    // The centre of destination pixel i in enlarged source coordinates, minus one half:
    // u = ((2i + 1) n - d) / 2d.
    const long long num = (2 * i + 1) * n - d;
    const long long den = 2 * d;
    long long p0 = 0;
    long long share = 0;
    if (num > 0) {
      p0 = num / den;
      share = (num % den) * 256 / den;
    }
    long long p1 = p0 + 1;
    if (p1 >= n) {
      p1 = p0 = n - 1;
      share = 0;
    }
    const long long s0 = p0 / whole;
    const long long s1 = p1 / whole;
    if (s0 == s1 || share == 0) {
      t.first = t.second = static_cast<std::uint16_t>(s0);
    } else {
      t.first = static_cast<std::uint16_t>(s0);
      t.second = static_cast<std::uint16_t>(s1);
      t.share = static_cast<std::uint16_t>(share);
    }
  }
  return taps;
}

namespace {

// (1 - share/256) a + (share/256) b in each 8-bit channel, alpha 255.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t share) {
  const std::uint32_t keep = 256 - share;
  const std::uint32_t rb = (((a & 0xFF00FFU) * keep + (b & 0xFF00FFU) * share) >> 8) & 0xFF00FFU;
  const std::uint32_t g = (((a & 0x00FF00U) * keep + (b & 0x00FF00U) * share) >> 8) & 0x00FF00U;
  return 0xFF000000U | rb | g;
}

// The same blend on whole rows, byte by byte (alpha stays 255): 16-bit lanes that the compiler
// turns into vector code on every target.
void blendRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int pixels,
               std::uint32_t share) {
  const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
  auto* po = reinterpret_cast<std::uint8_t*>(out);
  const auto keep = static_cast<std::uint16_t>(256 - share);
  const auto take = static_cast<std::uint16_t>(share);
  const std::size_t n = static_cast<std::size_t>(pixels) * 4;
  for (std::size_t i = 0; i < n; ++i)
    po[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pa[i] * keep + pb[i] * take) >> 8);
}

// The colours of indices [first, last) of a row, both multiples of 8. Eight indices are read at
// once and the colours written two at a time, which on a little-endian machine is the same bytes
// in fewer reads and writes.
void lookUp(const std::uint8_t* indices, const std::uint32_t* palette, std::uint32_t* row,
            int first, int last) {
  if constexpr (std::endian::native == std::endian::little) {
    for (int x = first; x < last; x += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, indices + x, sizeof eight);
      for (int j = 0; j < 8; j += 2) {
        const std::uint64_t two =
            palette[eight & 0xFF] | std::uint64_t{palette[(eight >> 8) & 0xFF]} << 32;
        std::memcpy(row + x + j, &two, sizeof two);
        eight >>= 16;
      }
    }
  } else {
    for (int x = first; x < last; ++x) row[x] = palette[indices[x]];
  }
}

// The source columns [first, last) of a row that differ from the row before, widened to
// multiples of 8; empty when none does.
template <typename T>
Scaler::Span changedColumns(const T* now, const T* before) {
  constexpr int kGroup = 8;
  constexpr std::size_t kGroupBytes = kGroup * sizeof(T);
  // Most rows are the same: one comparison of the whole row says so.
  if (std::memcmp(now, before, display::kWidth * sizeof(T)) == 0) return {};
  int first = 0;
  while (std::memcmp(now + first, before + first, kGroupBytes) == 0) first += kGroup;
  int last = display::kWidth;
  while (std::memcmp(now + last - kGroup, before + last - kGroup, kGroupBytes) == 0) last -= kGroup;
  return {first, last};
}

Scaler::Span unite(Scaler::Span a, Scaler::Span b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

}  // namespace

Scaler::Scaler(int width, int height, Filter filter)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      columns_(axisTaps(display::kWidth, width_, filter)),
      rows_(axisTaps(display::kHeight, height_, filter)) {
  columnsPlain_ =
      std::all_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.share == 0; });
  // Plain columns come in runs of one source pixel each (the taps never go back).
  if (columnsPlain_) {
    for (const Tap& t : columns_) {
      if (runs_.empty() || runs_.back().source != t.first) runs_.push_back({t.first, 0});
      ++runs_.back().count;
    }
    // Every source pixel the same number of times, starting from the first.
    if (runs_.size() == display::kWidth &&
        std::all_of(runs_.begin(), runs_.end(),
                    [&](const Run& r) { return r.count == runs_.front().count; }))
      wholeFactor_ = runs_.front().count;
  }
  for (auto& row : rowCache_)
    row.resize(static_cast<std::size_t>(columnsPlain_ ? display::kWidth : width_));
  // The destination columns that take any of source columns [x0, x1) are [reachFrom_[x0],
  // reachTo_[x1]): both taps of a column move on with it, never back.
  reachFrom_.resize(display::kWidth + 1);
  reachTo_.resize(display::kWidth + 1);
  for (int x = 0; x <= display::kWidth; ++x) {
    const auto from =
        std::find_if(columns_.begin(), columns_.end(), [&](const Tap& t) { return t.second >= x; });
    const auto to =
        std::find_if(columns_.begin(), columns_.end(), [&](const Tap& t) { return t.first >= x; });
    reachFrom_[static_cast<std::size_t>(x)] = static_cast<int>(from - columns_.begin());
    reachTo_[static_cast<std::size_t>(x)] = static_cast<int>(to - columns_.begin());
  }
}

namespace {

// GCC and Clang shuffle the lanes of their vector types on every target (SSE2, NEON, WebAssembly
// SIMD or plain registers); other compilers take the loops below.
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
#define PRESENT_SCALER_SHUFFLES 1
using Four = std::uint32_t __attribute__((vector_size(16)));
using FourBytes = std::uint8_t __attribute__((vector_size(16)));
using FourWide = std::uint16_t __attribute__((vector_size(32)));

inline void put(std::uint32_t* out, Four p) {
  std::memcpy(out, &p, sizeof p);
}

// Four colours, each `k` times in a row.
template <int K>
void spreadFour(Four p, std::uint32_t* out) {
  if constexpr (K == 2) {
    put(out, __builtin_shufflevector(p, p, 0, 0, 1, 1));
    put(out + 4, __builtin_shufflevector(p, p, 2, 2, 3, 3));
  } else if constexpr (K == 3) {
    put(out, __builtin_shufflevector(p, p, 0, 0, 0, 1));
    put(out + 4, __builtin_shufflevector(p, p, 1, 1, 2, 2));
    put(out + 8, __builtin_shufflevector(p, p, 2, 3, 3, 3));
  } else {
    static_assert(K == 4);
    put(out, __builtin_shufflevector(p, p, 0, 0, 0, 0));
    put(out + 4, __builtin_shufflevector(p, p, 1, 1, 1, 1));
    put(out + 8, __builtin_shufflevector(p, p, 2, 2, 2, 2));
    put(out + 12, __builtin_shufflevector(p, p, 3, 3, 3, 3));
  }
}

// Four colours of each row blended, byte by byte as blendRows does.
Four blendFour(const std::uint32_t* a, const std::uint32_t* b, std::uint16_t keep,
               std::uint16_t take) {
  FourBytes va, vb;
  std::memcpy(&va, a, sizeof va);
  std::memcpy(&vb, b, sizeof vb);
  const FourWide mixed = (__builtin_convertvector(va, FourWide) * keep +
                          __builtin_convertvector(vb, FourWide) * take) >>
                         8;
  const FourBytes bytes = __builtin_convertvector(mixed, FourBytes);
  Four out;
  std::memcpy(&out, &bytes, sizeof out);
  return out;
}
#endif

// Each of `count` colours (a multiple of 4) `k` times in a row.
template <int K>
void repeatEach(const std::uint32_t* colours, std::uint32_t* row, int count) {
#ifdef PRESENT_SCALER_SHUFFLES
  if constexpr (K >= 2 && K <= 4) {
    for (int x = 0; x < count; x += 4) {
      Four p;
      std::memcpy(&p, colours + x, sizeof p);
      spreadFour<K>(p, row + x * K);
    }
    return;
  }
#endif
  for (int x = 0; x < count; ++x) {
    const std::uint32_t c = colours[x];
    for (int j = 0; j < K; ++j) row[j] = c;
    row += K;
  }
}

// Two rows of `count` colours (a multiple of 4) blended with `share` and each pixel `k` times in
// a row: what blendRows and repeatEach do one after the other, in one pass where the compiler has
// vector shuffles.
template <int K>
void blendAndRepeat(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t share,
                    std::uint32_t* scratch, std::uint32_t* row, int count) {
#ifdef PRESENT_SCALER_SHUFFLES
  if constexpr (K >= 2 && K <= 4) {
    const auto keep = static_cast<std::uint16_t>(256 - share);
    const auto take = static_cast<std::uint16_t>(share);
    for (int x = 0; x < count; x += 4)
      spreadFour<K>(blendFour(a + x, b + x, keep, take), row + x * K);
    return;
  }
#endif
  blendRows(a, b, scratch, count, share);
  repeatEach<K>(scratch, row, count);
}

}  // namespace

// Source columns [span.first, span.last) of a row's colours across the destination row, when the
// columns are plain; with `second`, the two rows blended with `share`.
void Scaler::spreadColumns(const std::uint32_t* colours, const std::uint32_t* second,
                           std::uint32_t share, Span span, std::uint32_t* row) {
  const int count = span.last - span.first;
  const std::uint32_t* from = colours + span.first;
  const std::uint32_t* other = second != nullptr ? second + span.first : nullptr;
  std::uint32_t* to = row + span.first * wholeFactor_;
  // A whole factor (every source pixel k times, k known to the compiler) goes without the loop
  // over each run.
  switch (wholeFactor_) {
    case 2:
      if (other != nullptr)
        return blendAndRepeat<2>(from, other, share, blended_.data(), to, count);
      return repeatEach<2>(from, to, count);
    case 3:
      if (other != nullptr)
        return blendAndRepeat<3>(from, other, share, blended_.data(), to, count);
      return repeatEach<3>(from, to, count);
    case 4:
      if (other != nullptr)
        return blendAndRepeat<4>(from, other, share, blended_.data(), to, count);
      return repeatEach<4>(from, to, count);
    default:
      break;
  }
  // Blending at the source width and then repeating the columns gives the same pixels as
  // repeating first, with a fraction of the blending.
  if (other != nullptr) {
    blendRows(from, other, blended_.data() + span.first, count, share);
    colours = blended_.data();
    from = colours + span.first;
  }
  switch (wholeFactor_) {
    case 1:
      std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
      return;
    case 5:
      return repeatEach<5>(from, to, count);
    case 6:
      return repeatEach<6>(from, to, count);
    case 0:
      break;
    default:
      for (int x = 0; x < count; ++x) to = std::fill_n(to, wholeFactor_, from[x]);
      return;
  }
  for (const Run& run : runs_) {
    if (run.source >= span.first && run.source < span.last)
      std::fill_n(row, run.count, colours[run.source]);
    row += run.count;
  }
}

// Destination columns [columns.first, columns.last) of a row, with the columns blended: `pixel(x)`
// is the colour of source column x in the row being scaled.
template <typename Pixel>
void Scaler::scaleRow(Pixel pixel, Span columns, std::uint32_t* row) {
  std::array<std::uint32_t, display::kWidth> rgb;
  const int first = columns_[static_cast<std::size_t>(columns.first)].first;
  const int last = columns_[static_cast<std::size_t>(columns.last) - 1].second + 1;
  for (int x = first; x < last; ++x) rgb[static_cast<std::size_t>(x)] = pixel(x);
  for (int x = columns.first; x < columns.last; ++x) {
    const Tap& t = columns_[static_cast<std::size_t>(x)];
    const std::uint32_t a = rgb[t.first];
    row[x] = t.share == 0 ? a : blend(a, rgb[t.second], t.share);
  }
}

Scaler::Rows Scaler::scale(std::span<const std::uint8_t, display::kPictureBytes> picture,
                           std::span<const std::uint8_t, display::kDacBytes> dac, void* out,
                           int pitchBytes, bool keep, Rows redraw) {
  const Palette palette = paletteOf(dac);
  return scale(Picture{picture.data(), &palette, nullptr}, out, pitchBytes, keep, redraw);
}

Scaler::Rows Scaler::scale(const Picture& picture, void* out, int pitchBytes, bool keep,
                           Rows redraw) {
  constexpr auto kW = static_cast<std::size_t>(display::kWidth);
  constexpr Span kWholeRow{0, display::kWidth};
  // The columns of each source row that differ from the previous picture (all of every row when
  // the colours of an indexed picture changed, or the picture changed form): only the
  // destination columns that take them are drawn again. The rows kept for the next call are
  // copied only where they changed.
  std::array<Span, display::kHeight> changed;
  changed.fill(kWholeRow);
  const bool indexed = picture.indexed();
  const bool compare = keep && havePrevious_ && indexed == previousIndexed_ &&
                       (!indexed || *picture.palette == previousPalette_);
  const auto keepRows = [&](const auto* now, auto& previous) {
    previous.resize(display::kPictureBytes);
    for (std::size_t y = 0; y < display::kHeight; ++y) {
      const auto* row = now + y * kW;
      auto* before = previous.data() + y * kW;
      if (compare) changed[y] = changedColumns(row, before);
      if (!changed[y].empty())
        std::memcpy(before + changed[y].first, row + changed[y].first,
                    static_cast<std::size_t>(changed[y].last - changed[y].first) * sizeof(*row));
    }
  };
  if (indexed) {
    keepRows(picture.indices, previousIndices_);
    previousPalette_ = *picture.palette;
  } else {
    keepRows(picture.rgb->data(), previousRgb_);
  }
  havePrevious_ = true;
  previousIndexed_ = indexed;
  Rows written{height_, 0};
  cachedRow_[0] = cachedRow_[1] = -1;
  // The colours of a source row, looked up once each (over the columns asked for): rows come in
  // order, so two are enough. With plain columns they stay at the source width; otherwise each is
  // scaled across.
  auto sourceRow = [&](int sourceY, Span span) -> const std::uint32_t* {
    for (int i = 0; i < 2; ++i) {
      if (cachedRow_[i] != sourceY) continue;
      if (cachedSpan_[i].first <= span.first && span.last <= cachedSpan_[i].last)
        return rowCache_[i].data();
      cachedRow_[i] = -1;
      span = unite(span, cachedSpan_[i]);
    }
    const int slot = cachedRow_[0] < cachedRow_[1] ? 0 : 1;
    const std::size_t offset = static_cast<std::size_t>(sourceY) * kW;
    std::uint32_t* row = rowCache_[slot].data();
    if (columnsPlain_) {
      if (indexed) {
        lookUp(picture.indices + offset, picture.palette->data(), row, span.first, span.last);
      } else {
        std::memcpy(row + span.first, picture.rgb->data() + offset + span.first,
                    static_cast<std::size_t>(span.last - span.first) * sizeof(std::uint32_t));
      }
    } else if (indexed) {
      const std::uint8_t* source = picture.indices + offset;
      const std::uint32_t* palette = picture.palette->data();
      scaleRow([&](int x) { return palette[source[x]]; }, reach(span), row);
    } else {
      const std::uint32_t* source = picture.rgb->data() + offset;
      scaleRow([&](int x) { return source[x]; }, reach(span), row);
    }
    cachedRow_[slot] = sourceY;
    cachedSpan_[slot] = span;
    return row;
  };
  auto* bytes = static_cast<std::uint8_t*>(out);
  const std::uint32_t* above = nullptr;  // the destination row above, when this call wrote it
  for (int y = 0; y < height_; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * pitchBytes);
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    const Span span = y >= redraw.first && y < redraw.last
                          ? kWholeRow
                          : unite(changed[t.first], changed[t.second]);
    const Span columns = reach(span);
    if (columns.empty()) {
      above = nullptr;
      continue;
    }
    written.first = std::min(written.first, y);
    written.last = y + 1;
    const auto columnBytes = static_cast<std::size_t>(columns.last - columns.first) * 4;
    if (above != nullptr && rows_[static_cast<std::size_t>(y) - 1] == t) {
      // A row with the same taps as the one above is the same pixels.
      std::memcpy(row + columns.first, above + columns.first, columnBytes);
    } else if (columnsPlain_) {
      const std::uint32_t* colours = sourceRow(t.first, span);
      spreadColumns(colours, t.share != 0 ? sourceRow(t.second, span) : nullptr, t.share, span,
                    row);
    } else if (t.share == 0) {
      std::memcpy(row + columns.first, sourceRow(t.first, span) + columns.first, columnBytes);
    } else {
      const std::uint32_t* a = sourceRow(t.first, span);
      const std::uint32_t* b = sourceRow(t.second, span);
      blendRows(a + columns.first, b + columns.first, row + columns.first,
                columns.last - columns.first, t.share);
    }
    above = row;
  }
  return written;
}

}  // namespace present
