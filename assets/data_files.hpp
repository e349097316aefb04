// The two data files read at start-up: "font.fnt" (256 glyphs of 16 row bytes) into FontTable and
// "off.sin" (321 little-endian 16-bit screen offsets) into WaveTable. The core does no I/O of its
// own: the bytes come through the FileService a host supplies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace assets {

inline constexpr std::size_t kFontBytes = 4096;
inline constexpr std::size_t kWaveEntries = 321;
inline constexpr std::size_t kWaveBytes = kWaveEntries * 2;

inline constexpr std::string_view kFontFileName = "font.fnt";
inline constexpr std::string_view kWaveFileName = "off.sin";

// Glyph g, row r (top to bottom) is byte 16 * g + r; bit 7 - k is pixel column k.
struct FontTable {
  std::array<std::uint8_t, kFontBytes> bytes{};
  std::uint8_t row(std::uint8_t glyph, int r) const { return bytes[std::size_t{glyph} * 16 + r]; }
};

// The bytes exactly as the file holds them; entry c is read little-endian.
struct WaveTable {
  std::array<std::uint8_t, kWaveBytes> bytes{};
  std::uint16_t entry(std::size_t c) const {
    return static_cast<std::uint16_t>(bytes[2 * c] | (bytes[2 * c + 1] << 8));
  }
};

// The platform's file service: fills the front of `destination` with the first bytes of the
// named file (at most destination.size()) and leaves the rest untouched. A file that cannot be
// read fills nothing; reporting that is the service's business.
class FileService {
 public:
  virtual ~FileService() = default;
  virtual void readInto(std::string_view name, std::span<std::uint8_t> destination) = 0;
};

// Reads "font.fnt" into the font table, then "off.sin" into the wave table, once.
void loadDataFiles(FileService& files, FontTable& font, WaveTable& wave);

}  // namespace assets
