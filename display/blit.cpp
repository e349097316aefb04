#include "display/blit.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "numbers/rounded_forms.hpp"

namespace display {
namespace {

// Copies n bytes, eight at a time while eight remain (the runs are short, and a call of the
// library's copy for each would cost more than the copy).
void copyRun(std::uint8_t* dst, const std::uint8_t* src, int n) {
  for (; n >= 8; n -= 8, dst += 8, src += 8) std::memcpy(dst, src, 8);
  for (; n > 0; --n) *dst++ = *src++;
}

// A run of kept source columns that land on consecutive destination columns.
struct Run {
  std::uint16_t column = 0;  // first destination column
  std::uint16_t source = 0;  // first source column
  std::uint16_t length = 0;
};

}  // namespace

void scaledBlit(state::ShowState& s, const Area64k& work, Area64k& screen) {
  // The accumulators run the same course on every row and every call, so the 320 column
  // positions and the 200 row offsets (and the ones after the last) are computed first.
  std::array<std::int16_t, kWidth> destX{};
  numbers::accumulatedPositions(s.blitStartX, s.stepX, destX);
  std::array<std::int16_t, kHeight> destY{};
  numbers::accumulatedPositions(s.blitStartY, s.stepY, destY);
  std::array<std::uint16_t, kWidth> column{};
  for (int k = 1; k < kWidth; ++k) column[k] = static_cast<std::uint16_t>(destX[k - 1]);
  std::array<std::uint16_t, kHeight> rowBase{};
  for (int r = 1; r < kHeight; ++r) rowBase[r] = static_cast<std::uint16_t>(destY[r - 1] * 320);
  s.blitDestX = destX[kWidth - 1];
  s.blitDestY = destY[kHeight - 1];

  if (&work == &screen) {
    // Every pixel in source order: later reads see earlier writes.
    const std::uint8_t* src = work.data();
    for (int r = 0; r < kHeight; ++r, src += kWidth)
      for (int k = 0; k < kWidth; ++k)
        screen[static_cast<std::uint16_t>(rowBase[r] + column[k])] = src[k];
    return;
  }

  // Source and destination apart, only the last write to each destination byte matters. A source
  // column whose destination is the next one's is overwritten by it at once, and so is a whole
  // row whose offset is the next row's: both are left out. What stays of a row writes distinct
  // bytes when its columns rise and do not pass the end of the area, and then in any order, so
  // runs of consecutive columns from consecutive sources are copied whole.
  std::array<std::uint16_t, kWidth> keptColumn{};
  std::array<std::uint16_t, kWidth> keptSource{};
  int kept = 0;
  for (int k = 0; k < kWidth; ++k) {
    if (k + 1 < kWidth && column[k + 1] == column[k]) continue;
    keptColumn[kept] = column[k];
    keptSource[kept] = static_cast<std::uint16_t>(k);
    ++kept;
  }
  bool rising = true;
  for (int j = 1; j < kept; ++j) rising = rising && keptColumn[j] > keptColumn[j - 1];
  std::array<Run, kWidth> runs{};
  int runCount = 0;
  for (int j = 0; j < kept; ++j) {
    if (runCount > 0) {
      Run& last = runs[runCount - 1];
      if (keptColumn[j] == last.column + last.length &&
          keptSource[j] == last.source + last.length) {
        ++last.length;
        continue;
      }
    }
    runs[runCount++] = Run{keptColumn[j], keptSource[j], 1};
  }
  // Short runs are cheaper byte by byte.
  const bool byRuns = runCount * 4 <= kept;

  const std::uint8_t* src = work.data();
  for (int r = 0; r < kHeight; ++r, src += kWidth) {
    const std::uint16_t base = rowBase[r];
    if (r + 1 < kHeight && rowBase[r + 1] == base) continue;
    if (rising && base + keptColumn[kept - 1] < static_cast<int>(kAreaBytes)) {
      std::uint8_t* dst = screen.data() + base;
      if (byRuns) {
        for (int i = 0; i < runCount; ++i)
          copyRun(dst + runs[i].column, src + runs[i].source, runs[i].length);
      } else {
        for (int j = 0; j < kept; ++j) dst[keptColumn[j]] = src[keptSource[j]];
      }
    } else {
      for (int j = 0; j < kept; ++j)
        screen[static_cast<std::uint16_t>(base + keptColumn[j])] = src[keptSource[j]];
    }
  }
}

}  // namespace display
