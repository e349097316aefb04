/*
 * Carries the two data files from a host's byte spans into the show's tables: fromBytes cuts and
 * copies them, bytesOf picks one by name, and readInto copies that one into the table
 * loadDataFiles hands over.
 */
#include "assets/data_files.hpp"

#include <algorithm>

namespace assets {
namespace {

std::vector<std::uint8_t> front(std::span<const std::uint8_t> bytes, std::size_t most) {
  // Taking the smaller length keeps the end iterator inside the input: 5000 font bytes give 4096,
  // and none give an empty vector.
  const auto n = std::min(bytes.size(), most);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

void loadDataFiles(FileService& files, FontTable& font, WaveTable& wave) {
  files.readInto(kFontFileName, font.bytes);
  files.readInto(kWaveFileName, wave.bytes);
}

DataFiles DataFiles::fromBytes(std::span<const std::uint8_t> font,
                               std::span<const std::uint8_t> wave) {
  return DataFiles{front(font, kFontBytes), front(wave, kWaveBytes)};
}

std::span<const std::uint8_t> DataFiles::bytesOf(std::string_view name) const {
  if (name == kFontFileName) return font;
  if (name == kWaveFileName) return wave;
  return {};
}

void MemoryFileService::readInto(std::string_view name, std::span<std::uint8_t> destination) {
  const std::span<const std::uint8_t> bytes = files_.bytesOf(name);
  // An unknown name yields an empty span, so nothing is copied.
  std::copy_n(bytes.begin(), std::min(bytes.size(), destination.size()), destination.begin());
}

}  // namespace assets
