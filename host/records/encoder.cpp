#include "host/records/encoder.hpp"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "show/run.hpp"

namespace records {

Encoder::Encoder() : out_(static_cast<std::size_t>(LZ4_compressBound(kRecordBytes))) {}

const std::vector<std::uint8_t>& Encoder::encode(const display::RetraceView& view) {
  std::memcpy(input_->data(), view.picture.data(), display::kPictureBytes);
  std::memcpy(input_->data() + display::kPictureBytes, view.dac.data(), display::kDacBytes);
  encodeOnly(*input_);
  // The record just encoded becomes the one before the next: the buffers change places.
  std::swap(input_, previous_);
  return out_;
}

const std::vector<std::uint8_t>& Encoder::encode(const RecordBytes& record) {
  encodeOnly(record);
  *previous_ = record;
  return out_;
}

void Encoder::encodeOnly(const RecordBytes& record) {
  const std::uint32_t k = next_++;
  const std::uint8_t* source = record.data();
  // The delta is made for a key too (a reader of delta() wants it), though a key is stored whole.
  if (k > 0) {
    // XOR in machine words; the compiler turns this loop into vector instructions.
    const std::uint8_t* before = previous_->data();
    std::uint8_t* delta = delta_->data();
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= kRecordBytes; i += sizeof(std::uint64_t)) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, source + i, sizeof a);
      std::memcpy(&b, before + i, sizeof b);
      a ^= b;
      std::memcpy(delta + i, &a, sizeof a);
    }
    for (; i < kRecordBytes; ++i) delta[i] = static_cast<std::uint8_t>(source[i] ^ before[i]);
    if (!isKey(k)) source = delta;
  }
  out_.resize(static_cast<std::size_t>(LZ4_compressBound(kRecordBytes)));
  const int n = compressRecord(source, out_);
  if (n <= 0) throw std::logic_error("record store: LZ4 could not compress a record");
  out_.resize(static_cast<std::size_t>(n));
}

std::uint32_t fillStore(Store& store, const assets::DataFiles& files,
                        const std::function<bool()>& stop, const RecordObserver& observe) {
  Encoder encoder;
  std::uint32_t appended = 0;
  show::runVirtualShowWhile(files, [&](const display::RetraceView& view, bool) {
    if (encoder.next() >= store.capacity()) return false;
    const std::uint32_t record = encoder.next();
    store.append(record, encoder.encode(view));
    ++appended;
    if (observe) observe(record, view, encoder.delta());
    return !(stop && stop());
  });
  return appended;
}

}  // namespace records
