// The data files as the show reads them: the loader's order and sizes, the value a host fills,
// and the in-memory file service over it.
#include "assets/data_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every read (the name and how much room the reader gave) and fills it with a marker.
class RecordingFiles final : public assets::FileService {
 public:
  struct Read {
    std::string name;
    std::size_t room;
    bool operator==(const Read&) const = default;
  };
  std::vector<Read> reads;
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override {
    reads.push_back({std::string(name), destination.size()});
    if (!destination.empty()) destination[0] = static_cast<std::uint8_t>(reads.size());
  }
};

TEST(LoadDataFiles, ReadsTheFontFirstThenTheWaveEachOnceIntoItsWholeTable) {
  RecordingFiles files;
  assets::FontTable font;
  assets::WaveTable wave;
  assets::loadDataFiles(files, font, wave);
  const std::vector<RecordingFiles::Read> want = {{"font.fnt", 4096}, {"off.sin", 642}};
  EXPECT_EQ(files.reads, want);
  EXPECT_EQ(font.bytes[0], 1);
  EXPECT_EQ(wave.bytes[0], 2);
}

Bytes counting(std::size_t n, std::uint8_t from) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + i);
  return b;
}

TEST(DataFiles, KeepAtMostTheTablesAndFillOnlyTheFrontOfEach) {
  struct Case {
    const char* what;
    std::size_t fontBytes, waveBytes;
  };
  const Case cases[] = {
      {"exact", 4096, 642}, {"longer", 5000, 643}, {"short", 17, 3},
      {"one byte", 1, 1},   {"empty", 0, 0},       {"short font, long wave", 4095, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes fontFile = counting(c.fontBytes, 0x20);
    const Bytes waveFile = counting(c.waveBytes, 0x80);
    const assets::DataFiles files = assets::DataFiles::fromBytes(fontFile, waveFile);
    const std::size_t fontKept = std::min<std::size_t>(c.fontBytes, 4096);
    const std::size_t waveKept = std::min<std::size_t>(c.waveBytes, 642);
    EXPECT_EQ(files.font, Bytes(fontFile.begin(), fontFile.begin() + fontKept));
    EXPECT_EQ(files.wave, Bytes(waveFile.begin(), waveFile.begin() + waveKept));

    // The show's tables, through the service, over a background that shows what is untouched.
    assets::MemoryFileService service(files);
    assets::FontTable font;
    assets::WaveTable wave;
    font.bytes.fill(0xEE);
    wave.bytes.fill(0xEE);
    assets::loadDataFiles(service, font, wave);
    for (std::size_t i = 0; i < font.bytes.size(); ++i)
      ASSERT_EQ(font.bytes[i], i < fontKept ? fontFile[i] : 0xEE) << "font byte " << i;
    for (std::size_t i = 0; i < wave.bytes.size(); ++i)
      ASSERT_EQ(wave.bytes[i], i < waveKept ? waveFile[i] : 0xEE) << "wave byte " << i;
  }
}

TEST(DataFiles, GiveNothingForAnotherNameAndNoMoreThanTheReaderHasRoomFor) {
  const assets::DataFiles files = assets::DataFiles::fromBytes(Bytes{1, 2, 3}, Bytes{7, 8});
  assets::MemoryFileService service(files);
  std::array<std::uint8_t, 4> other{9, 9, 9, 9};
  service.readInto("font.fnt ", other);  // the name with a blank is another name
  EXPECT_EQ(other, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
  service.readInto("other.bin", other);
  EXPECT_EQ(other, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
  std::array<std::uint8_t, 2> small{};
  service.readInto("font.fnt", small);
  EXPECT_EQ(small, (std::array<std::uint8_t, 2>{1, 2}));
  EXPECT_TRUE(files.bytesOf("other.bin").empty());
}

}  // namespace
