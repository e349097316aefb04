// The producer's side of the record store: turns the show's records, in order from 0, into the
// store's encoded records (a key or a delta, compressed). It keeps the record before, nothing
// else; its output is plain bytes, which can cross to another thread or a Web Worker before
// Store::append takes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "host/records/store.hpp"

namespace records {

class Encoder {
 public:
  Encoder();

  // Encodes the next record (the first call is record 0), as Store::append(record, ...) takes it.
  // The returned bytes stay valid until the next call.
  const std::vector<std::uint8_t>& encode(const display::RetraceView& view);
  const std::vector<std::uint8_t>& encode(const RecordBytes& record);

  // The number of the record the next call encodes.
  std::uint32_t next() const { return next_; }
  // After every record but the first: its bytes XORed with those of the record before (what a
  // delta stores; made for a key too, which is stored whole), until the next call; else null.
  const RecordBytes* delta() const { return next_ > 1 ? delta_.get() : nullptr; }

 private:
  void encodeOnly(const RecordBytes& record);

  std::uint32_t next_ = 0;
  std::unique_ptr<RecordBytes> previous_ = std::make_unique<RecordBytes>();
  std::unique_ptr<RecordBytes> input_ = std::make_unique<RecordBytes>();
  std::unique_ptr<RecordBytes> delta_ = std::make_unique<RecordBytes>();
  std::vector<std::uint8_t> out_;
};

// What a fill hands on with each record just appended, on the fill's thread: its number, the
// record as the show made it, and its bytes XORed with those of the record before (null for
// record 0). Valid during the call only. (The window's flash count takes each record here, with no
// decode from the store.)
using RecordObserver = std::function<void(std::uint32_t record, const display::RetraceView& view,
                                          const RecordBytes* delta)>;

// Runs the show on the virtual clock into `store`, from record 0: the whole show, or until `stop`
// (asked after each record) returns true. Each record appended is handed to `observe`, if any,
// before `stop` is asked. Returns the number of records appended. The one fill of the native
// producer, the tests, the benchmarks and the exports.
std::uint32_t fillStore(Store& store, const assets::DataFiles& files,
                        const std::function<bool()>& stop = {}, const RecordObserver& observe = {});

}  // namespace records
