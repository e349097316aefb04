#include "host/export/picture.hpp"

#include <cmath>
#include <cstring>

#include "host/common/rgb.hpp"

namespace exporter {
namespace {

int sourceRowOf(int outputRow, int height) {
  return static_cast<int>(static_cast<std::int64_t>(outputRow) * display::kHeight / height);
}

}  // namespace

void expandToRgb(const display::RetraceView& view, std::span<std::uint8_t> rgb) {
  std::array<std::uint8_t, 768> colours{};
  for (std::size_t i = 0; i < 768; ++i) colours[i] = host::kExpand6[view.dac[i] & 0x3F];
  for (std::size_t i = 0; i < display::kPictureBytes; ++i) {
    const std::size_t c = std::size_t{view.picture[i]} * 3;
    rgb[3 * i] = colours[c];
    rgb[3 * i + 1] = colours[c + 1];
    rgb[3 * i + 2] = colours[c + 2];
  }
}

void scaleToRgb(const display::RetraceView& view, int scale, std::span<std::uint8_t> rgb) {
  const PictureSize size = aspectSize(scale);
  std::array<std::uint8_t, 768> colours{};
  for (std::size_t i = 0; i < 768; ++i) colours[i] = host::kExpand6[view.dac[i] & 0x3F];
  const std::size_t rowBytes = std::size_t(size.width) * 3;
  int previousSource = -1;
  for (int y = 0; y < size.height; ++y) {
    std::uint8_t* out = rgb.data() + std::size_t(y) * rowBytes;
    const int sy = sourceRowOf(y, size.height);
    if (sy == previousSource) {
      std::memcpy(out, out - rowBytes, rowBytes);
      continue;
    }
    previousSource = sy;
    const std::uint8_t* in = view.picture.data() + std::size_t(sy) * display::kWidth;
    for (int sx = 0; sx < display::kWidth; ++sx) {
      const std::uint8_t* c = colours.data() + std::size_t{in[sx]} * 3;
      for (int k = 0; k < scale; ++k) {
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        out += 3;
      }
    }
  }
}

std::array<YuvEntry, 256> yuvTable(std::span<const std::uint8_t, display::kDacBytes> dac) {
  // BT.709: Kr = 0.2126, Kb = 0.0722; limited range scales luma to 219 and chroma to 224 steps.
  constexpr double kr = 0.2126;
  constexpr double kb = 0.0722;
  constexpr double kg = 1.0 - kr - kb;
  std::array<YuvEntry, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) {
    const double r = host::kExpand6[dac[3 * i] & 0x3F] / 255.0;
    const double g = host::kExpand6[dac[3 * i + 1] & 0x3F] / 255.0;
    const double b = host::kExpand6[dac[3 * i + 2] & 0x3F] / 255.0;
    const double luma = kr * r + kg * g + kb * b;
    const double cb = (b - luma) / (2.0 * (1.0 - kb));
    const double cr = (r - luma) / (2.0 * (1.0 - kr));
    table[i].y = static_cast<std::uint8_t>(std::lround(16.0 + 219.0 * luma));
    table[i].cb256 = static_cast<std::int32_t>(std::lround((128.0 + 224.0 * cb) * 256.0));
    table[i].cr256 = static_cast<std::int32_t>(std::lround((128.0 + 224.0 * cr) * 256.0));
  }
  return table;
}

Yuv420Converter::Yuv420Converter(int scale) : scale_(scale), size_(aspectSize(scale)) {
  sourceRow_.resize(std::size_t(size_.height));
  for (int y = 0; y < size_.height; ++y) sourceRow_[std::size_t(y)] = sourceRowOf(y, size_.height);
  const int chromaWidth = size_.width / 2;
  chromaColumn0_.resize(std::size_t(chromaWidth));
  chromaColumn1_.resize(std::size_t(chromaWidth));
  for (int cx = 0; cx < chromaWidth; ++cx) {
    chromaColumn0_[std::size_t(cx)] = (2 * cx) / scale;
    chromaColumn1_[std::size_t(cx)] = (2 * cx + 1) / scale;
  }
}

void Yuv420Converter::convert(const display::RetraceView& view, std::uint8_t* yPlane,
                              std::ptrdiff_t yStride, std::uint8_t* cbPlane,
                              std::ptrdiff_t cbStride, std::uint8_t* crPlane,
                              std::ptrdiff_t crStride) const {
  const std::array<YuvEntry, 256> table = yuvTable(view.dac);
  const std::uint8_t* picture = view.picture.data();

  // Luma: one lookup per source pixel, repeated across its block; repeated rows are copied.
  std::array<std::uint8_t, 256> luma{};
  for (std::size_t i = 0; i < 256; ++i) luma[i] = table[i].y;
  int previousSource = -1;
  for (int y = 0; y < size_.height; ++y) {
    std::uint8_t* out = yPlane + y * yStride;
    const int sy = sourceRow_[std::size_t(y)];
    if (sy == previousSource) {
      std::memcpy(out, out - yStride, std::size_t(size_.width));
      continue;
    }
    previousSource = sy;
    const std::uint8_t* in = picture + std::size_t(sy) * display::kWidth;
    for (int sx = 0; sx < display::kWidth; ++sx) {
      const std::uint8_t v = luma[in[sx]];
      for (int k = 0; k < scale_; ++k) *out++ = v;
    }
  }

  // Chroma: the mean of the four output pixels under each sample.
  const int chromaWidth = size_.width / 2;
  const int chromaHeight = size_.height / 2;
  int previous0 = -1;
  int previous1 = -1;
  for (int cy = 0; cy < chromaHeight; ++cy) {
    std::uint8_t* cbOut = cbPlane + cy * cbStride;
    std::uint8_t* crOut = crPlane + cy * crStride;
    const int s0 = sourceRow_[std::size_t(2 * cy)];
    const int s1 = sourceRow_[std::size_t(2 * cy + 1)];
    if (s0 == previous0 && s1 == previous1) {
      std::memcpy(cbOut, cbOut - cbStride, std::size_t(chromaWidth));
      std::memcpy(crOut, crOut - crStride, std::size_t(chromaWidth));
      continue;
    }
    previous0 = s0;
    previous1 = s1;
    const std::uint8_t* row0 = picture + std::size_t(s0) * display::kWidth;
    const std::uint8_t* row1 = picture + std::size_t(s1) * display::kWidth;
    for (int cx = 0; cx < chromaWidth; ++cx) {
      const int x0 = chromaColumn0_[std::size_t(cx)];
      const int x1 = chromaColumn1_[std::size_t(cx)];
      const YuvEntry& a = table[row0[x0]];
      const YuvEntry& b = table[row0[x1]];
      const YuvEntry& c = table[row1[x0]];
      const YuvEntry& d = table[row1[x1]];
      cbOut[cx] = static_cast<std::uint8_t>((a.cb256 + b.cb256 + c.cb256 + d.cb256 + 512) >> 10);
      crOut[cx] = static_cast<std::uint8_t>((a.cr256 + b.cr256 + c.cr256 + d.cr256 + 512) >> 10);
    }
  }
}

}  // namespace exporter
