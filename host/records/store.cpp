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

// The encoded bytes of a delta that changes nothing (a record the same as the one before): no
// runs at all, compressed. Any other delta is something else.
const std::vector<std::uint8_t>& emptyDelta() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(kRecordBytes))));
    const int n = compressBytes({}, out);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }();
  return bytes;
}

[[noreturn]] void malformedRuns(std::uint32_t record, const char* what) {
  // The runs were made by our encoder and never change: this is a fault in the program.
  throw std::logic_error("record store: the runs of record " + std::to_string(record) + " " + what);
}

// Reads the count at runs[at], moving `at` past it.
std::size_t readCount(std::span<const std::uint8_t> runs, std::size_t& at, std::uint32_t record) {
  std::size_t value = 0;
  for (std::size_t i = 0; i < kMaxCountBytes; ++i) {
    if (at >= runs.size()) malformedRuns(record, "end inside a count");
    const std::uint8_t b = runs[at++];
    value |= static_cast<std::size_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return value;
  }
  malformedRuns(record, "hold a count longer than a count can be");
}

// Calls change(offset, bytes, length) for each run of changed bytes, in order, after checking
// that it lies inside the record and inside the runs.
template <typename Change>
void forEachRun(std::span<const std::uint8_t> runs, std::uint32_t record, Change change) {
  std::size_t at = 0;      // in the runs
  std::size_t offset = 0;  // in the record
  while (at < runs.size()) {
    const std::size_t same = readCount(runs, at, record);
    const std::size_t length = readCount(runs, at, record);
    if (length == 0) malformedRuns(record, "hold a run of no bytes");
    if (same > kRecordBytes - offset || length > kRecordBytes - offset - same)
      malformedRuns(record, "go past the end of the record");
    if (length > runs.size() - at) malformedRuns(record, "end inside a run");
    offset += same;
    change(offset, runs.data() + at, length);
    offset += length;
    at += length;
  }
}

}  // namespace

int compressBytes(std::span<const std::uint8_t> source, std::vector<std::uint8_t>& out) {
  return LZ4_compress_default(reinterpret_cast<const char*>(source.data()),
                              reinterpret_cast<char*>(out.data()), static_cast<int>(source.size()),
                              static_cast<int>(out.size()));
}

void xorRuns(std::span<const std::uint8_t> runs, std::uint8_t* record, std::uint32_t recordNumber) {
  forEachRun(runs, recordNumber,
             [record](std::size_t offset, const std::uint8_t* bytes, std::size_t length) {
               std::uint8_t* to = record + offset;
               for (std::size_t i = 0; i < length; ++i) to[i] ^= bytes[i];
             });
}

void DeltaImage::clear() {
  if (!bytes_) {
    bytes_ = std::make_unique<RecordBytes>();  // zeros
  } else if (allSet_) {
    bytes_->fill(0);
  } else {
    for (const auto& [offset, length] : set_) std::memset(bytes_->data() + offset, 0, length);
  }
  set_.clear();
  allSet_ = false;
}

const RecordBytes& DeltaImage::fromRuns(std::span<const std::uint8_t> runs,
                                        std::uint32_t recordNumber) {
  clear();
  std::uint8_t* to = bytes_->data();
  forEachRun(
      runs, recordNumber, [&](std::size_t offset, const std::uint8_t* bytes, std::size_t length) {
        std::memcpy(to + offset, bytes, length);
        set_.emplace_back(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length));
      });
  return *bytes_;
}

RecordBytes& DeltaImage::whole() {
  if (!bytes_) bytes_.reset(new RecordBytes);  // left unset: the caller writes every byte
  set_.clear();
  allSet_ = true;
  return *bytes_;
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
  // A key decompresses to a record, a delta to its runs (shorter) or its whole XOR (a record), so
  // a record compresses to at most LZ4's bound for a record, and to one byte at least.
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

std::size_t Store::decodeOnto(std::uint32_t record, RecordBytes& inOut,
                              RecordBytes& scratch) const {
  const std::vector<std::uint8_t>& slot = slots_[record];
  const bool key = isKey(record);
  RecordBytes& target = key ? inOut : scratch;
  const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(slot.data()),
                                    reinterpret_cast<char*>(target.data()),
                                    static_cast<int>(slot.size()), static_cast<int>(kRecordBytes));
  if (n < 0 || (key && n != static_cast<int>(kRecordBytes))) {
    // The bytes were made by our encoder and never change: this is a fault in the program.
    throw std::logic_error("record store: record " + std::to_string(record) +
                           (key ? " does not decode to a whole record" : " does not decode"));
  }
  const auto size = static_cast<std::size_t>(n);
  if (key) return size;
  if (size < kRecordBytes) {
    xorRuns({scratch.data(), size}, inOut.data(), record);
    return size;
  }
  // A delta kept whole. XOR in machine words; the compiler turns this loop into vector
  // instructions.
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
  return size;
}

bool Store::read(std::uint32_t record, RecordBytes& out) const {
  if (record >= available()) return false;
  std::unique_ptr<RecordBytes> scratch(new RecordBytes);  // left unset, as the cursor's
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
    lastSize_ = store_->decodeOnto(k, *current_, *scratch_);
    ++decoded_;
  }
  record_ = record;
  imageMade_ = false;
  return true;
}

const RecordBytes* Cursor::delta() const {
  if (!lastDelta_) return nullptr;
  if (lastSize_ == kRecordBytes) return scratch_.get();  // kept whole: decompressed as it is
  if (!imageMade_) {
    image_.fromRuns({scratch_->data(), lastSize_}, record());
    imageMade_ = true;
  }
  return &image_.bytes();
}

}  // namespace records
