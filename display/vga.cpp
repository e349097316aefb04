#include "display/vga.hpp"

#include <algorithm>

namespace display {
namespace {

// The default table: 16 basic colours, a 16-step grey scale, then nine runs of 24 hues (three
// intensities, each at three saturations), then 8 black entries. Each hue run walks around the
// colour wheel from blue through magenta, red, yellow and green back to cyan and blue, with five
// levels lo < a < b < c < hi.
std::array<Rgb, kDacEntries> makeDefaultTable() {
  std::array<Rgb, kDacEntries> t{};
  const Rgb basic[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                         {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                         {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                         {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::copy(std::begin(basic), std::end(basic), t.begin());
  const std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) t[16 + i] = Rgb{greys[i], greys[i], greys[i]};
  const std::uint8_t levels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int run = 0; run < 9; ++run) {
    const std::uint8_t* v = levels[run];
    const std::uint8_t lo = v[0];
    const std::uint8_t hi = v[4];
    Rgb* out = &t[32 + 24 * run];
    for (int i = 0; i < 4; ++i) out[i] = Rgb{v[i], lo, hi};           // blue -> magenta
    for (int i = 0; i < 4; ++i) out[4 + i] = Rgb{hi, lo, v[4 - i]};   // magenta -> red
    for (int i = 0; i < 4; ++i) out[8 + i] = Rgb{hi, v[i], lo};       // red -> yellow
    for (int i = 0; i < 4; ++i) out[12 + i] = Rgb{v[4 - i], hi, lo};  // yellow -> green
    for (int i = 0; i < 4; ++i) out[16 + i] = Rgb{lo, hi, v[i]};      // green -> cyan
    for (int i = 0; i < 4; ++i) out[20 + i] = Rgb{lo, v[4 - i], hi};  // cyan -> blue
  }
  return t;  // entries 248..255 stay black
}

}  // namespace

const std::array<Rgb, kDacEntries>& defaultColourTable() {
  static const std::array<Rgb, kDacEntries> table = makeDefaultTable();
  return table;
}

void Vga::setMode13h() {
  ScreenMemory.bytes.fill(0);
  setDacEntries(0, defaultColourTable());
}

void Vga::setDacEntries(std::uint8_t start, std::span<const Rgb> triples) {
  writeIndex_ = start;
  for (const Rgb& t : triples) {
    std::uint8_t* e = &dac_[std::size_t{writeIndex_} * 3];
    // The DAC keeps the low 6 bits of each component.
    e[0] = t.r & 0x3F;
    e[1] = t.g & 0x3F;
    e[2] = t.b & 0x3F;
    ++writeIndex_;  // wraps from 255 to 0
  }
}

RetraceView Vga::view() const {
  return RetraceView{
      std::span<const std::uint8_t, kPictureBytes>(ScreenMemory.data(), kPictureBytes),
      std::span<const std::uint8_t, kDacBytes>(dac_), retraceCount_};
}

void Vga::retraceStarts() {
  if (host_ != nullptr) host_->retraceStarts(view());
  ++retraceCount_;
  // The work that follows a retrace start outlasts the pulse: by the next poll it has ended.
  inRetrace_ = false;
}

void Vga::waitNextRetrace() {
  // A retrace in progress first runs to its end; then the next one starts.
  inRetrace_ = false;
  retraceStarts();
}

void Vga::waitRetraceActive() {
  if (inRetrace_) return;
  retraceStarts();
}

void Vga::clearScreen() {
  std::fill_n(ScreenMemory.bytes.begin(), kPictureBytes, 0);
}

void Vga::announceClosingDelay() {
  if (host_ != nullptr) host_->closingDelayStarts(view());
}

Rgb Vga::dacEntry(std::uint8_t index) const {
  const std::uint8_t* e = &dac_[std::size_t{index} * 3];
  return Rgb{e[0], e[1], e[2]};
}

}  // namespace display
