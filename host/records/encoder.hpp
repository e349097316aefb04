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
  // Made from the runs when asked for: an encoder whose caller does not ask writes only the runs.
  const RecordBytes* delta() const;

 private:
  // The record as two pieces, the picture and the colour table.
  void encodeOnly(const std::uint8_t* picture, const std::uint8_t* dac);

  std::uint32_t next_ = 0;
  // The record before; each encode turns it into the record encoded.
  std::unique_ptr<RecordBytes> previous_ = std::make_unique<RecordBytes>();
  // The last record's changes from the one before, as runs (runsBytes_ of them), unless they were
  // too long and the whole XOR was made instead (whole_, in image_).
  std::unique_ptr<std::uint8_t[]> runs_{new std::uint8_t[kMaxRunsBytes]};  // left unset
  std::size_t runsBytes_ = 0;
  bool whole_ = false;
  mutable DeltaImage image_;
  mutable bool imageMade_ = false;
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
