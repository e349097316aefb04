// The tests' one record hash: FNV-1a 64, the hash of the record-hash lines by which whole captures
// of different builds are compared (host/web/record_hash.hpp). A record's hash is that of its
// stream bytes, the picture then the colour table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "display/vga.hpp"
#include "host/web/record_hash.hpp"

namespace testing_support {

inline constexpr std::size_t kRecordBytes = display::kPictureBytes + display::kDacBytes;

inline std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes,
                             std::uint64_t h = web::kFnvOffset) {
  return web::fnv1a64(bytes, h);
}

inline std::uint64_t pictureHash(const display::RetraceView& view) {
  return fnv1a64(view.picture);
}
inline std::uint64_t dacHash(const display::RetraceView& view) {
  return fnv1a64(view.dac);
}
// The hash of the record's 64768 bytes as the capture writes them.
inline std::uint64_t recordHash(const display::RetraceView& view) {
  return fnv1a64(view.dac, fnv1a64(view.picture));
}
inline std::uint64_t recordHash(const std::uint8_t* record) {
  return fnv1a64(std::span<const std::uint8_t>(record, kRecordBytes));
}

}  // namespace testing_support
