// The LZW compression of GIF89a's image data, for pictures of 8-bit colour indices.
//
// The codes start at 9 bits (minimum code size 8: 256 indices, then the clear code 256 and the
// end code 257); a code is one bit wider from the first code written after the table reaches the
// next power of two, up to 12 bits. When the table is full (4096 codes) a clear code starts it
// afresh. Codes are packed least significant bit first and the bytes cut into sub-blocks of at
// most 255, each after its length, then an empty sub-block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace exporter {

class GifLzw {
 public:
  GifLzw();

  // Appends the image data of `indices` (the minimum code size byte, the sub-blocks and the
  // terminator) to `out`.
  void compress(std::span<const std::uint8_t> indices, std::vector<std::uint8_t>& out);

 private:
  static constexpr int kMaxCodes = 4096;

  // The code of the string `prefix` then `index`, or -1; entries of earlier tables do not count.
  int find(int prefix, std::uint8_t index) const;
  void add(int prefix, std::uint8_t index, int code);

  // Each entry holds the number of the table it was made in (upper bits) and its code, so that a
  // fresh table needs no clearing.
  std::vector<std::uint32_t> entries_;
  std::uint32_t table_ = 0;
};

}  // namespace exporter
