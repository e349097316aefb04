#include "host/export/gif_lzw.hpp"

#include <algorithm>

namespace exporter {
namespace {

constexpr int kMinCodeSize = 8;
constexpr int kClearCode = 1 << kMinCodeSize;
constexpr int kEndCode = kClearCode + 1;
constexpr int kFirstFreeCode = kClearCode + 2;
constexpr int kMaxCodeBits = 12;

// Packs codes into bytes and the bytes into sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void put(int code, int bits) {
    buffer_ |= std::uint32_t(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      byte(std::uint8_t(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }

  void finish() {
    if (count_ > 0) byte(std::uint8_t(buffer_ & 0xFF));
    buffer_ = 0;
    count_ = 0;
    flushBlock();
    out_.push_back(0);  // the empty sub-block that ends the data
  }

 private:
  void byte(std::uint8_t b) {
    block_[blockSize_++] = b;
    if (blockSize_ == 255) flushBlock();
  }
  void flushBlock() {
    if (blockSize_ == 0) return;
    out_.push_back(std::uint8_t(blockSize_));
    out_.insert(out_.end(), block_, block_ + blockSize_);
    blockSize_ = 0;
  }

  std::vector<std::uint8_t>& out_;
  std::uint32_t buffer_ = 0;
  int count_ = 0;
  std::uint8_t block_[255] = {};
  int blockSize_ = 0;
};

}  // namespace

GifLzw::GifLzw() : entries_(std::size_t(kMaxCodes) * 256, 0) {}

int GifLzw::find(int prefix, std::uint8_t index) const {
  const std::uint32_t e = entries_[std::size_t(prefix) * 256 + index];
  if ((e >> kMaxCodeBits) != table_) return -1;
  return int(e & (kMaxCodes - 1));
}

void GifLzw::add(int prefix, std::uint8_t index, int code) {
  entries_[std::size_t(prefix) * 256 + index] = (table_ << kMaxCodeBits) | std::uint32_t(code);
}

void GifLzw::compress(std::span<const std::uint8_t> indices, std::vector<std::uint8_t>& out) {
  out.push_back(kMinCodeSize);
  CodeWriter codes(out);
  int bits = kMinCodeSize + 1;
  int next = kFirstFreeCode;
  auto freshTable = [&] {
    // Table numbers start at 1, so that the zeroed entries belong to none; they wrap long after
    // any picture's worth of tables.
    if (++table_ >= (1U << (32 - kMaxCodeBits))) {
      std::fill(entries_.begin(), entries_.end(), 0);
      table_ = 1;
    }
    bits = kMinCodeSize + 1;
    next = kFirstFreeCode;
  };
  freshTable();
  codes.put(kClearCode, bits);
  if (indices.empty()) {
    codes.put(kEndCode, bits);
    codes.finish();
    return;
  }
  // A decoder makes each entry one code after the encoder does, so a code is written one bit
  // wider once the entry about to be made no longer fits in the present width.
  int prefix = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const std::uint8_t index = indices[i];
    const int code = find(prefix, index);
    if (code >= 0) {
      prefix = code;
      continue;
    }
    codes.put(prefix, bits);
    if (next >= (1 << bits) && bits < kMaxCodeBits) ++bits;
    add(prefix, index, next++);
    if (next == kMaxCodes) {
      codes.put(kClearCode, bits);
      freshTable();
    }
    prefix = index;
  }
  codes.put(prefix, bits);
  if (next >= (1 << bits) && bits < kMaxCodeBits) ++bits;
  codes.put(kEndCode, bits);
  codes.finish();
}

}  // namespace exporter
