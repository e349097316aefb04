// One line per record of the picture stream, the same on every platform, so that two builds can be
// compared by their text alone: the record number, then the FNV-1a 64-bit hash of the 64000
// picture bytes, then that of the 768 DAC bytes, in lower-case hex. Keeping the two hashes apart
// lets a difference say at once whether the picture or the colour table changed.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace web {

inline constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// `h` carries on from the hash of bytes before these: fnv1a64(b, fnv1a64(a)) is the hash of a then
// b.
constexpr std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes, std::uint64_t h = kFnvOffset) {
  for (const std::uint8_t b : bytes) {
    h ^= b;
    h *= kFnvPrime;
  }
  return h;
}

// "<record> <picture hash> <dac hash>\n", e.g. "17 3f0c...e1 9a...07".
inline void printRecordHash(std::FILE* out, std::uint32_t record,
                            std::span<const std::uint8_t> picture,
                            std::span<const std::uint8_t> dac) {
  std::fprintf(out, "%" PRIu32 " %016" PRIx64 " %016" PRIx64 "\n", record, fnv1a64(picture),
               fnv1a64(dac));
}

}  // namespace web
