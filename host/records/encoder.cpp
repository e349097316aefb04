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
  return encode(*input_);
}

const std::vector<std::uint8_t>& Encoder::encode(const RecordBytes& record) {
  const std::uint32_t k = next_++;
  const RecordBytes* source = &record;
  if (!isKey(k)) {
    RecordBytes& delta = *delta_;
    for (std::size_t i = 0; i < kRecordBytes; ++i) delta[i] = record[i] ^ (*previous_)[i];
    source = &delta;
  }
  out_.resize(static_cast<std::size_t>(LZ4_compressBound(kRecordBytes)));
  const int n = LZ4_compress_default(reinterpret_cast<const char*>(source->data()),
                                     reinterpret_cast<char*>(out_.data()),
                                     static_cast<int>(kRecordBytes), static_cast<int>(out_.size()));
  if (n <= 0) throw std::logic_error("record store: LZ4 could not compress a record");
  out_.resize(static_cast<std::size_t>(n));
  if (&record != previous_.get()) *previous_ = record;
  return out_;
}

std::uint32_t fillStore(Store& store, const assets::DataFiles& files,
                        const std::function<bool()>& stop) {
  Encoder encoder;
  std::uint32_t appended = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    if (encoder.next() >= store.capacity()) throw show::StopShow{};
    const std::uint32_t record = encoder.next();
    store.append(record, encoder.encode(view));
    ++appended;
    if (stop && stop()) throw show::StopShow{};
  });
  return appended;
}

}  // namespace records
