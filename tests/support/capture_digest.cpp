/*
 * Turns runs of the show into lists of one hash per record, so that a captured stream can be
 * compared with a run made in-process. Captured bytes are cut into fixed-size records and hashed
 * as each one fills, while the reference side hashes each view the virtual show hands over. The
 * comparison then names the first record that differs.
 */
#include "tests/support/capture_digest.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>

#include "show/run.hpp"
#include "tests/support/show_run.hpp"

namespace testing_support {

void StreamDigest::add(const char* data, std::size_t size) {
  while (size > 0) {
    // Takes at most what the current record still lacks, so a chunk may end inside a record; fill_
    // carries the partial count into the next call.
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

std::vector<std::uint64_t> referenceRecords(const std::vector<std::uint8_t>& font,
                                            const std::vector<std::uint8_t>& wave) {
  const assets::DataFiles files = assets::DataFiles::fromBytes(font, wave);
  std::vector<std::uint64_t> hashes;
  show::runVirtualShow(
      files, [&](const display::RetraceView& view, bool) { hashes.push_back(recordHash(view)); });
  return hashes;
}

StreamDigest fileDigest(const std::string& path) {
  StreamDigest digest;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  // The last, short read sets the fail state but still delivers bytes, which gcount() catches; the
  // read after it gets 0 and ends the loop.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
    digest.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  return digest;
}

const std::vector<std::uint64_t>& realShowRecords() {
  // The show runs on the first call only; later calls return the same list.
  static const auto records =
      referenceRecords(readRepoFile("data/font.fnt"), readRepoFile("data/off.sin"));
  return records;
}

const std::vector<std::uint64_t>& emptyTableRecords() {
  static const auto records = referenceRecords({}, {});
  return records;
}

std::string firstDifference(const std::vector<std::uint64_t>& expected,
                            const std::vector<std::uint64_t>& actual) {
  const std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i)
    if (expected[i] != actual[i]) return "record " + std::to_string(i) + " differs first";
  // Reached only when the shared prefix matches: 2 matching records against 3 expected gives "2
  // records instead of 3".
  if (expected.size() != actual.size())
    return std::to_string(actual.size()) + " records instead of " + std::to_string(expected.size());
  return {};
}

std::string firstDifference(const std::vector<std::uint64_t>& expected,
                            const StreamDigest& actual) {
  std::string difference = firstDifference(expected, actual.records());
  if (actual.leftoverBytes() != 0)
    difference += (difference.empty() ? "" : "; ") + std::to_string(actual.leftoverBytes()) +
                  " bytes of a record left over at the end";
  return difference;
}

}  // namespace testing_support
