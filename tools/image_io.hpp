// File output for the generators: raw asset bytes and PNG previews.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tools {

using Bytes = std::vector<std::uint8_t>;

// Writes the bytes to the file, creating its folder; throws std::runtime_error on failure.
void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Reads a whole file; throws std::runtime_error when it cannot be opened.
Bytes readBytes(const std::filesystem::path& path);

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// An 8-bit RGB picture for previews.
class RgbImage {
 public:
  RgbImage(int width, int height, Rgb fill = {});

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  void set(int x, int y, Rgb colour) { pixels_[static_cast<std::size_t>(y) * width_ + x] = colour; }
  // Copies another picture in with its top-left corner at (x, y), clipped to this one.
  void paste(const RgbImage& other, int x, int y);
  // Each pixel becomes a factor x factor block.
  RgbImage enlarged(int factor) const;
  const std::vector<Rgb>& pixels() const { return pixels_; }

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// Whether this build can write PNG files (it needs libpng).
bool pngAvailable();

// Writes the picture as an 8-bit RGB PNG, creating its folder; throws std::runtime_error on
// failure or when PNG support is not built in.
void writePng(const std::filesystem::path& path, const RgbImage& image);

// The 6-bit DAC level of a colour table turned into 8 bits, as the display does.
inline std::uint8_t dacLevelTo8Bit(int level) {
  return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

}  // namespace tools
