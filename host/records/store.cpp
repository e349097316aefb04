#include "host/records/store.hpp"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace records {

display::RetraceView viewOf(const RecordBytes& bytes, std::uint32_t record) {
  display::RetraceView view{
      std::span<const std::uint8_t, display::kPictureBytes>(bytes.data(), display::kPictureBytes),
      std::span<const std::uint8_t, display::kDacBytes>(bytes.data() + display::kPictureBytes,
                                                        display::kDacBytes),
      record};
  return view;
}

namespace {

// The encoded bytes of a delta that changes nothing (a record the same as the one before): what
// the encoder makes of a record of zeros. Any other delta decodes to something else.
const std::vector<std::uint8_t>& emptyDelta() {
  static const std::vector<std::uint8_t> bytes = [] {
    const RecordBytes zeros{};
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(kRecordBytes))));
    const int n = compressRecord(zeros.data(), out);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }();
  return bytes;
}

}  // namespace

int compressRecord(const std::uint8_t* source, std::vector<std::uint8_t>& out) {
  return LZ4_compress_default(reinterpret_cast<const char*>(source),
                              reinterpret_cast<char*>(out.data()), static_cast<int>(kRecordBytes),
                              static_cast<int>(out.size()));
}

Store::Store(std::uint32_t capacity)
    : capacity_(capacity),
      slots_(std::make_unique<std::vector<std::uint8_t>[]>(capacity)),
      empty_(std::make_unique<std::uint8_t[]>(capacity)) {}

void Store::append(std::uint32_t record, std::span<const std::uint8_t> encoded) {
  const std::uint32_t count = count_.load(std::memory_order_relaxed);
  if (record != count || record >= capacity_) {
    throw std::logic_error("record store: record " + std::to_string(record) +
                           " appended where record " + std::to_string(count) +
                           " was due (capacity " + std::to_string(capacity_) + ")");
  }
  if (encoded.empty() || encoded.size() > static_cast<std::size_t>(
                                              LZ4_compressBound(static_cast<int>(kRecordBytes)))) {
    throw std::logic_error("record store: record " + std::to_string(record) + " has " +
                           std::to_string(encoded.size()) + " encoded bytes");
  }
  slots_[record].assign(encoded.begin(), encoded.end());
  const std::vector<std::uint8_t>& none = emptyDelta();
  empty_[record] = !isKey(record) && encoded.size() == none.size() &&
                   std::equal(encoded.begin(), encoded.end(), none.begin());
  bytes_.fetch_add(encoded.size(), std::memory_order_relaxed);
  count_.store(count + 1, std::memory_order_release);
}

std::span<const std::uint8_t> Store::encoded(std::uint32_t record) const {
  return slots_[record];
}

bool Store::knownSame(std::uint32_t a, std::uint32_t b) const {
  if (a > b) std::swap(a, b);
  for (std::uint32_t r = a + 1; r <= b; ++r)
    if (empty_[r] == 0) return false;
  return true;
}

void Store::decodeOnto(std::uint32_t record, RecordBytes& inOut, RecordBytes& scratch) const {
  const std::vector<std::uint8_t>& slot = slots_[record];
  RecordBytes& target = isKey(record) ? inOut : scratch;
  const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(slot.data()),
                                    reinterpret_cast<char*>(target.data()),
                                    static_cast<int>(slot.size()), static_cast<int>(kRecordBytes));
  if (n != static_cast<int>(kRecordBytes)) {
    // The bytes were made by our encoder and never change: this is a fault in the program.
    throw std::logic_error("record store: record " + std::to_string(record) +
                           " does not decode to a whole record");
  }
  if (isKey(record)) return;
  // XOR in machine words; the compiler turns this loop into vector instructions.
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::size_t i = 0;
  for (; i + sizeof a <= kRecordBytes; i += sizeof a) {
    std::memcpy(&a, inOut.data() + i, sizeof a);
    std::memcpy(&b, scratch.data() + i, sizeof b);
    a ^= b;
    std::memcpy(inOut.data() + i, &a, sizeof a);
  }
  for (; i < kRecordBytes; ++i) inOut[i] ^= scratch[i];
}

bool Store::read(std::uint32_t record, RecordBytes& out) const {
  if (record >= available()) return false;
  auto scratch = std::make_unique<RecordBytes>();
  for (std::uint32_t k = keyOf(record); k <= record; ++k) decodeOnto(k, out, *scratch);
  return true;
}

bool Cursor::moveTo(std::uint32_t record) {
  if (record >= store_->available()) return false;
  if (record_ == static_cast<std::int64_t>(record)) return true;
  lastDelta_ = record_ + 1 == static_cast<std::int64_t>(record) && !isKey(record);
  std::uint32_t from = keyOf(record);
  // Within the run of the key the cursor is in, and ahead of it: go on from where it is.
  if (record_ >= static_cast<std::int64_t>(from) && record_ < static_cast<std::int64_t>(record))
    from = static_cast<std::uint32_t>(record_) + 1;
  for (std::uint32_t k = from; k <= record; ++k) {
    store_->decodeOnto(k, *current_, *scratch_);
    ++decoded_;
  }
  record_ = record;
  return true;
}

}  // namespace records
