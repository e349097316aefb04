#include "host/records/encoder.hpp"

#include <lz4.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>

#include "show/run.hpp"

namespace records {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the scan finds a word's changed bytes by their place in a little-endian word");
static_assert(display::kPictureBytes % 64 == 0 && display::kDacBytes % 64 == 0,
              "the scan takes each piece of a record 64 bytes at a time");

// Unchanged bytes between two changes that one run takes in (as XOR zeros) rather than end there
// and start again: fewer than a word (docs/ARCHITECTURE.md says why this many).
constexpr std::size_t kJoinBelow = 8;

constexpr std::size_t countBytes(std::size_t value) {
  return value < (std::size_t{1} << 7) ? 1 : value < (std::size_t{1} << 14) ? 2 : 3;
}

std::size_t putCount(std::uint8_t* to, std::size_t value) {
  std::size_t n = 0;
  while (value >= 0x80) {
    to[n++] = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  to[n++] = static_cast<std::uint8_t>(value);
  return n;
}

// Writes the runs of a record's changes from the record before, as the scan finds them.
class RunWriter {
 public:
  RunWriter(const std::uint8_t* picture, const std::uint8_t* dac, const std::uint8_t* before,
            std::uint8_t* out)
      : picture_(picture), dac_(dac), before_(before), out_(out) {}

  // The bytes first .. end - 1 of the record changed (in order, after every change before).
  void changed(std::size_t first, std::size_t end) {
    if (open_ && first - end_ < kJoinBelow) {
      end_ = end;
      return;
    }
    close();
    first_ = first;
    end_ = end;
    open_ = true;
  }
  // True once the runs would not be shorter than a record: the rest need not be looked at.
  bool tooLong() const { return tooLong_; }
  // The runs' length, or nothing when they would not be shorter than a record.
  std::optional<std::size_t> finish() {
    close();
    if (tooLong_) return std::nullopt;
    return at_;
  }

 private:
  void close() {
    if (!open_ || tooLong_) return;
    open_ = false;
    const std::size_t same = first_ - done_;
    const std::size_t length = end_ - first_;
    if (at_ + countBytes(same) + countBytes(length) + length > kMaxRunsBytes) {
      tooLong_ = true;
      return;
    }
    at_ += putCount(out_ + at_, same);
    at_ += putCount(out_ + at_, length);
    // Locals, so that the compiler sees that the loops' stores touch nothing they read.
    std::uint8_t* const to = out_ + at_;
    const std::uint8_t* const before = before_ + first_;
    const std::size_t inPicture =
        first_ < display::kPictureBytes ? std::min(end_, display::kPictureBytes) - first_ : 0;
    const std::uint8_t* const picture = picture_ + first_;
    for (std::size_t i = 0; i < inPicture; ++i)
      to[i] = static_cast<std::uint8_t>(picture[i] ^ before[i]);
    const std::uint8_t* const dac = dac_ + (first_ + inPicture - display::kPictureBytes);
    for (std::size_t i = inPicture; i < length; ++i)
      to[i] = static_cast<std::uint8_t>(dac[i - inPicture] ^ before[i]);
    at_ += length;
    done_ = end_;
  }

  const std::uint8_t* picture_;
  const std::uint8_t* dac_;
  const std::uint8_t* before_;
  std::uint8_t* out_;
  std::size_t at_ = 0;    // the runs written
  std::size_t done_ = 0;  // the record's bytes the runs written cover
  std::size_t first_ = 0;
  std::size_t end_ = 0;
  bool open_ = false;
  bool tooLong_ = false;
};

// Whether any of the 64 bytes at `now` differs from those at `before`, 16 bytes at a time (vector
// instructions where the target has them, plain words where it has not).
bool changedIn(const std::uint8_t* now, const std::uint8_t* before) {
  using Lanes = std::uint64_t __attribute__((vector_size(16)));
  Lanes any{};
  for (std::size_t i = 0; i < 64; i += sizeof(Lanes)) {
    Lanes a;
    Lanes b;
    std::memcpy(&a, now + i, sizeof a);
    std::memcpy(&b, before + i, sizeof b);
    any |= a ^ b;
  }
  return (any[0] | any[1]) != 0;
}

// Hands `writer` the changed bytes of one piece of a record (`length` bytes at `offset` in the
// record), a block of eight words at a time: a block that did not change costs two loads a word
// and one test; in one that did, each stretch of changed words is handed on at once.
void scan(const std::uint8_t* now, const std::uint8_t* before, std::size_t offset,
          std::size_t length, RunWriter& writer) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  constexpr unsigned kWords = 8;
  for (std::size_t block = 0; block < length; block += kWords * kWord) {
    if (!changedIn(now + block, before + block)) continue;
    std::uint64_t x[kWords];
    for (unsigned j = 0; j < kWords; ++j) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, now + block + j * kWord, kWord);
      std::memcpy(&b, before + block + j * kWord, kWord);
      x[j] = a ^ b;
    }
    if (writer.tooLong()) return;
    unsigned changed = 0;  // bit j: word j changed
    for (unsigned j = 0; j < kWords; ++j) changed |= static_cast<unsigned>(x[j] != 0) << j;
    while (changed != 0) {
      const auto first = static_cast<unsigned>(std::countr_zero(changed));
      const auto end = first + static_cast<unsigned>(std::countr_one(changed >> first));
      changed &= ~((1u << end) - 1);
      const std::size_t at = offset + block;
      writer.changed(at + first * kWord + static_cast<std::size_t>(std::countr_zero(x[first])) / 8,
                     at + end * kWord - static_cast<std::size_t>(std::countl_zero(x[end - 1])) / 8);
    }
  }
}

}  // namespace

Encoder::Encoder() : out_(static_cast<std::size_t>(LZ4_compressBound(kRecordBytes))) {}

const std::vector<std::uint8_t>& Encoder::encode(const display::RetraceView& view) {
  encodeOnly(view.picture.data(), view.dac.data());
  return out_;
}

const std::vector<std::uint8_t>& Encoder::encode(const RecordBytes& record) {
  encodeOnly(record.data(), record.data() + display::kPictureBytes);
  return out_;
}

const RecordBytes* Encoder::delta() const {
  if (next_ <= 1) return nullptr;
  if (!whole_ && !imageMade_) {
    image_.fromRuns({runs_.get(), runsBytes_}, next_ - 1);
    imageMade_ = true;
  }
  return &image_.bytes();
}

void Encoder::encodeOnly(const std::uint8_t* picture, const std::uint8_t* dac) {
  const std::uint32_t k = next_++;
  imageMade_ = false;
  whole_ = false;
  runsBytes_ = 0;
  std::uint8_t* before = previous_->data();
  // The runs are made for a key too (a reader of delta() wants them), though a key is stored
  // whole.
  if (k == 0) {
    std::memcpy(before, picture, display::kPictureBytes);
    std::memcpy(before + display::kPictureBytes, dac, display::kDacBytes);
  } else {
    RunWriter writer(picture, dac, before, runs_.get());
    scan(picture, before, 0, display::kPictureBytes, writer);
    scan(dac, before + display::kPictureBytes, display::kPictureBytes, display::kDacBytes, writer);
    if (const std::optional<std::size_t> n = writer.finish()) {
      runsBytes_ = *n;
      // The record before becomes this one: only the changed bytes are written.
      xorRuns({runs_.get(), runsBytes_}, before, k);
    } else {
      whole_ = true;
      RecordBytes& delta = image_.whole();
      for (std::size_t i = 0; i < display::kPictureBytes; ++i)
        delta[i] = static_cast<std::uint8_t>(picture[i] ^ before[i]);
      for (std::size_t i = 0; i < display::kDacBytes; ++i)
        delta[display::kPictureBytes + i] =
            static_cast<std::uint8_t>(dac[i] ^ before[display::kPictureBytes + i]);
      std::memcpy(before, picture, display::kPictureBytes);
      std::memcpy(before + display::kPictureBytes, dac, display::kDacBytes);
    }
  }
  std::span<const std::uint8_t> stored(previous_->data(), kRecordBytes);
  if (!isKey(k)) {
    stored = whole_ ? std::span<const std::uint8_t>(image_.bytes().data(), kRecordBytes)
                    : std::span<const std::uint8_t>(runs_.get(), runsBytes_);
  }
  out_.resize(static_cast<std::size_t>(LZ4_compressBound(kRecordBytes)));
  const int n = compressBytes(stored, out_);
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
