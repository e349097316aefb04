/*
 * Reads and writes whole files, and copies pixels between preview pictures, which keep them row by
 * row in one vector.
 */
#include "tools/image_io.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tools {

void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open also rejects the write, so this one check covers a failed open
  // too.
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RgbImage::RgbImage(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

void RgbImage::paste(const RgbImage& other, int x, int y) {
  for (int row = 0; row < other.height(); ++row) {
    for (int col = 0; col < other.width(); ++col) {
      const int tx = x + col;
      const int ty = y + row;
      // set does not check its coordinates, so each target pixel is tested here; x and y may be
      // negative.
      if (tx >= 0 && ty >= 0 && tx < width_ && ty < height_) {
        set(tx, ty, other.at(col, row));
      }
    }
  }
}

RgbImage RgbImage::enlarged(int factor) const {
  RgbImage out(width_ * factor, height_ * factor);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      // Integer division repeats the source pixels: with factor 3, columns 3 to 5 all read source
      // column 1.
      out.set(x, y, at(x / factor, y / factor));
    }
  }
  return out;
}

}  // namespace tools
