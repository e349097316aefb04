// The two data files read at start-up: "font.fnt" (256 glyphs of 16 row bytes) into FontTable and
// "off.sin" (321 little-endian 16-bit screen offsets) into WaveTable. The core does no I/O of its
// own: a host reads the files' bytes once into a DataFiles value, and the show reads them from
// there through the file-service seam (MemoryFileService).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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

// The two files' bytes as a host read them: at most the table's size each (the show never reads
// further), fewer when the file is shorter, none when it could not be read. Reporting what was
// missing is the host's business; the show goes on with zeros in the rest of the table.
struct DataFiles {
  std::vector<std::uint8_t> font;
  std::vector<std::uint8_t> wave;

  // The first bytes of each, up to the table's size.
  static DataFiles fromBytes(std::span<const std::uint8_t> font,
                             std::span<const std::uint8_t> wave);
  // The bytes held for "font.fnt" or "off.sin"; none for any other name.
  std::span<const std::uint8_t> bytesOf(std::string_view name) const;
};

// The file service over a DataFiles value: a read copies the bytes held for the name into the
// front of the destination (at most its size) and leaves the rest untouched. It only reads the
// value, so any number of shows may use one, or one each, at the same time on several threads;
// the value must outlive the service.
class MemoryFileService final : public FileService {
 public:
  explicit MemoryFileService(const DataFiles& files) : files_(files) {}
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override;

 private:
  const DataFiles& files_;
};

}  // namespace assets
