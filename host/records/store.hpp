// The record store: every record of the show (the 64000 picture bytes and the 768-byte colour
// table of each retrace), kept compact and exact, so that players, the flash plan and the exports
// read any record at once instead of running the show again.
//
// Layout. Record k is stored on its own, compressed with LZ4:
// - a key record (k a multiple of kKeySpacing) is the record's 64768 bytes as they are;
// - a delta (every other record) is the record XORed byte for byte with record k - 1, kept as
//   runs: repeated (a count of unchanged bytes, a count of changed bytes n, those n XOR bytes),
//   the counts as varints (7 bits a byte, low bits first; a count takes at most 3 bytes), up to
//   the last changed byte. A delta that changes nothing is no runs at all. A delta whose runs
//   would come to a whole record or more is kept as the whole XOR instead (kRecordBytes bytes):
//   the decompressed size tells the two apart.
// A record comes back by decoding its key and XORing the deltas after it in turn, at most
// kKeySpacing - 1 of them; playing on by one record decodes one delta (records::Cursor), which
// reads and writes only the bytes that changed.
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
#include <utility>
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

// The longest runs of a delta: anything longer is kept as the whole XOR (kRecordBytes bytes).
inline constexpr std::size_t kMaxRunsBytes = kRecordBytes - 1;
// The most bytes a count of the runs takes (64768 < 2^21).
inline constexpr std::size_t kMaxCountBytes = 3;

// Compresses `source` (a key's record, a delta's runs or its whole XOR: at most kRecordBytes)
// into `out` (LZ4_compressBound of a record in size): the one compression of every record the
// store holds. Returns the bytes written, 0 when it failed.
int compressBytes(std::span<const std::uint8_t> source, std::vector<std::uint8_t>& out);

// XORs the runs of a delta into `record` (kRecordBytes): the changed bytes only. Runs that do not
// parse, or a count past the end of the runs or of the record, are a fault of the program (our
// encoder made them) and throw std::logic_error naming record `recordNumber`; nothing outside
// `runs` and `record` is read or written, though the runs before the fault are applied.
void xorRuns(std::span<const std::uint8_t> runs, std::uint8_t* record, std::uint32_t recordNumber);

// A delta as a whole record (zeros where nothing changed), made from its runs when a reader asks
// for it. Each make rewrites only the bytes the runs before it set, so that a delta that changes
// little costs little here too.
class DeltaImage {
 public:
  // The delta of `runs` (as xorRuns takes them); valid until the next call.
  const RecordBytes& fromRuns(std::span<const std::uint8_t> runs, std::uint32_t recordNumber);
  // The record to write a whole delta into (every byte), for a caller that makes it itself.
  RecordBytes& whole();
  // The delta last made (by either).
  const RecordBytes& bytes() const { return *bytes_; }

 private:
  void clear();

  std::unique_ptr<RecordBytes> bytes_;  // made at the first use
  // The ranges (offset, length) the last runs set; every byte when allSet_.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> set_;
  bool allSet_ = false;
};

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
  // (so `inOut` must hold record - 1; only the bytes that change are written). `scratch` is a
  // buffer of the decoder's own: a delta's runs are decompressed into its first bytes (and the
  // few words LZ4's decoder may copy past them), no more. Returns the bytes decompressed:
  // kRecordBytes for a key or a delta kept whole, else the length of the delta's runs (then in
  // `scratch`). A record that does not decode is a fault of the program and throws
  // std::logic_error.
  std::size_t decodeOnto(std::uint32_t record, RecordBytes& inOut, RecordBytes& scratch) const;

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
  // XORed with the one before); otherwise null. Valid until the next move. Made from the delta's
  // runs when asked for, so that a reader that does not ask never touches a whole record for it.
  const RecordBytes* delta() const;

 private:
  const Store* store_;
  std::int64_t record_ = -1;
  std::unique_ptr<RecordBytes> current_ = std::make_unique<RecordBytes>();
  // The decoder's scratch, left unset: a delta's runs are decompressed into its first bytes.
  std::unique_ptr<RecordBytes> scratch_{new RecordBytes};
  std::uint64_t decoded_ = 0;
  bool lastDelta_ = false;
  std::size_t lastSize_ = 0;  // what the last record decoded decompressed to
  mutable DeltaImage image_;
  mutable bool imageMade_ = false;
};

}  // namespace records
