/*
 * Reduces a show's picture stream to one 64-bit hash per record, so that two runs can be compared
 * without keeping their pictures. Hashes come either from raw bytes, fed in pieces of any size or
 * read from a file, or from a show run inside the test process with given font and wave tables.
 * The two agree only if both use the same record layout, the picture followed by the palette.
 */
#include "capture_digest.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>

#include "host/capture/capture.hpp"
#include "program.hpp"

namespace hardening {

// FNV-1a over exactly kRecordBytes bytes, which the caller must provide. Each byte is mixed in
// before the multiplication, so the order of the bytes counts too.
std::uint64_t recordHash(const std::uint8_t* record) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < kRecordBytes; ++i) {
    h ^= record[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Records may straddle calls: with 10 bytes missing and 25 arriving, the first pass completes a
// record and the second keeps 15 for later. An unfinished last record is never hashed.
void StreamDigest::add(const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t n = std::min(size, kRecordBytes - fill_);
    std::memcpy(current_.data() + fill_, data, n);
    fill_ += n;
    data += n;
    size -= n;
    if (fill_ == kRecordBytes) {
      records_.push_back(recordHash(current_.data()));
      fill_ = 0;
    }
  }
}

namespace {

// Holds references only, so both vectors must outlive it. Any name other than the font's is
// answered with the wave table.
class ExactFiles final : public assets::FileService {
 public:
  ExactFiles(const std::vector<std::uint8_t>& font, const std::vector<std::uint8_t>& wave)
      : font_(font), wave_(wave) {}
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override {
    const auto& bytes = name == assets::kFontFileName ? font_ : wave_;
    // Surplus bytes are dropped, and a short table leaves the rest of the destination as it was.
    std::copy_n(bytes.begin(), std::min(bytes.size(), destination.size()), destination.begin());
  }

 private:
  const std::vector<std::uint8_t>& font_;
  const std::vector<std::uint8_t>& wave_;
};

}  // namespace

std::vector<std::uint64_t> referenceRecords(const std::vector<std::uint8_t>& font,
                                            const std::vector<std::uint8_t>& wave) {
  ExactFiles files(font, wave);
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint8_t> record(kRecordBytes);
  capture::runVirtualShow(
      files,
      [&](const display::RetraceView& view, bool) {
        // The two sizes together must come to kRecordBytes, the length of the buffer that is then
        // hashed.
        std::memcpy(record.data(), view.picture.data(), view.picture.size());
        std::memcpy(record.data() + view.picture.size(), view.dac.data(), view.dac.size());
        hashes.push_back(recordHash(record.data()));
      },
      false);
  return hashes;
}

StreamDigest fileDigest(const std::string& path) {
  StreamDigest digest;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  // The last, short read sets the fail state but still delivers bytes, hence the test of gcount.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
    digest.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  return digest;
}

const std::vector<std::uint64_t>& realShowRecords() {
  // Computed on the first call and shared by later ones, since it takes a whole show.
  static const auto records = referenceRecords(readFile(sourceDir() + "/data/font.fnt"),
                                               readFile(sourceDir() + "/data/off.sin"));
  return records;
}

const std::vector<std::uint64_t>& emptyTableRecords() {
  static const auto records = referenceRecords({}, {});
  return records;
}

// Returns an empty string for equal lists. Lengths are compared last, so a stream cut short but
// otherwise right is reported by its record count.
std::string firstDifference(const std::vector<std::uint64_t>& expected,
                            const std::vector<std::uint64_t>& actual) {
  const std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i)
    if (expected[i] != actual[i]) return "record " + std::to_string(i) + " differs first";
  if (expected.size() != actual.size())
    return std::to_string(actual.size()) + " records instead of " + std::to_string(expected.size());
  return {};
}

}  // namespace hardening
