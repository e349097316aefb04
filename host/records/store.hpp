// The record store: every record of the show (the 64000 picture bytes and the 768-byte colour
// table of each retrace), kept compact and exact, so that players, the flash plan and the exports
// read any record at once instead of running the show again.
//
// Layout. Record k is stored on its own, compressed with LZ4:
// - a key record (k a multiple of kKeySpacing) is the record's 64768 bytes as they are;
// - a delta (every other record) is the record XORed byte for byte with record k - 1.
// A record comes back by decoding its key and XORing the deltas after it in turn, at most
// kKeySpacing - 1 of them; playing on by one record decodes one delta (records::Cursor).
//
// Filling. One producer appends encoded records (records::Encoder) in order, from 0; any number of
// readers read meanwhile, on any thread. A record is visible to readers only once it is whole:
// the slots are set aside when the store is made and never move, a slot is written before the
// count that makes it visible is published (release), and readers read the count first
// (acquire). No lock is taken, so the same store works in a Web Worker's memory as on a thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "display/vga.hpp"
#include "show/timeline.hpp"

namespace records {

// One record as the capture writes it: the picture, then the colour table.
inline constexpr std::size_t kRecordBytes = display::kPictureBytes + display::kDacBytes;
using RecordBytes = std::array<std::uint8_t, kRecordBytes>;

// Every kKeySpacing-th record is a key. 16 keeps the worst read (a key and 15 deltas) under half
// a millisecond natively and a few milliseconds on the page, for about 1.4 MB more than a spacing
// of 32 (docs/ARCHITECTURE.md).
inline constexpr std::uint32_t kKeySpacing = 16;

constexpr bool isKey(std::uint32_t record) {
  return record % kKeySpacing == 0;
}
constexpr std::uint32_t keyOf(std::uint32_t record) {
  return record - record % kKeySpacing;
}

// Compresses the record at `source` (kRecordBytes) into `out` (LZ4_compressBound of a record in
// size): the one compression of every record the store holds. Returns the bytes written, 0 when
// it failed.
int compressRecord(const std::uint8_t* source, std::vector<std::uint8_t>& out);

// The view of a record's bytes as the show hands its records over.
display::RetraceView viewOf(const RecordBytes& bytes, std::uint32_t record);

class Store {
 public:
  // A store for records 0 .. capacity - 1 (the whole show unless a test wants fewer).
  explicit Store(std::uint32_t capacity = show::kShowRecords);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Appends record `record`, encoded by records::Encoder. Records come in order from 0, from one
  // producer; anything else (a gap, a repeat, past the capacity, bytes that are not a record) is
  // a fault of the caller and throws std::logic_error, leaving the store as it was.
  void append(std::uint32_t record, std::span<const std::uint8_t> encoded);

  // The records readers can read: 0 .. available() - 1.
  std::uint32_t available() const { return count_.load(std::memory_order_acquire); }
  std::uint32_t capacity() const { return capacity_; }
  bool complete() const { return available() == capacity_; }
  // The encoded bytes held so far (what the store weighs, less its slot table).
  std::size_t storedBytes() const { return bytes_.load(std::memory_order_acquire); }

  // Writes record `record` into `out`, decoded from its key; false (and `out` untouched) when the
  // record is not in the store yet.
  bool read(std::uint32_t record, RecordBytes& out) const;

  // The encoded bytes of an appended record (record < available()).
  std::span<const std::uint8_t> encoded(std::uint32_t record) const;

  // True when records a and b (both < available(), in either order) are known to be the same:
  // every record between them, up to the later, is a delta that changes nothing. False says
  // only that this is not known (a key lies between, or a delta changes something), not that
  // they differ.
  bool knownSame(std::uint32_t a, std::uint32_t b) const;

  // Decodes the encoded record `record` onto `inOut`: a key replaces it, a delta is XORed into it
  // (so `inOut` must hold record - 1). `scratch` is a buffer of the decoder's own.
  void decodeOnto(std::uint32_t record, RecordBytes& inOut, RecordBytes& scratch) const;

 private:
  std::uint32_t capacity_;
  std::unique_ptr<std::vector<std::uint8_t>[]> slots_;
  // By record: 1 for a delta that changes nothing (its bytes are those of an empty delta).
  // Written before the count that makes the record visible, as the slots are.
  std::unique_ptr<std::uint8_t[]> empty_;
  std::atomic<std::uint32_t> count_{0};
  std::atomic<std::size_t> bytes_{0};
};

// A reader's position in a store: reading the record after the one it holds decodes one delta,
// a record further on in the same key's run decodes the deltas up to it, and any other record
// (a seek, a step back) decodes from that record's key. One cursor serves one reader; several
// cursors read one store at once.
class Cursor {
 public:
  explicit Cursor(const Store& store) : store_(&store) {}

  // Moves to `record`; false (and the cursor where it was) when it is not in the store yet.
  bool moveTo(std::uint32_t record);

  bool holds() const { return record_ >= 0; }
  std::uint32_t record() const { return static_cast<std::uint32_t>(record_); }
  const RecordBytes& bytes() const { return *current_; }
  // The record held, as the show hands it over (valid until the next move).
  display::RetraceView view() const { return viewOf(*current_, record()); }
  // Records decoded by the moves so far (what the moves cost).
  std::uint64_t decoded() const { return decoded_; }
  // When the last move went on by exactly one record to a delta: that delta (the record held
  // XORed with the one before); otherwise null. Valid until the next move.
  const RecordBytes* delta() const { return lastDelta_ ? scratch_.get() : nullptr; }

 private:
  const Store* store_;
  std::int64_t record_ = -1;
  std::unique_ptr<RecordBytes> current_ = std::make_unique<RecordBytes>();
  std::unique_ptr<RecordBytes> scratch_ = std::make_unique<RecordBytes>();
  std::uint64_t decoded_ = 0;
  bool lastDelta_ = false;
};

}  // namespace records
