// Turns a picture stream (`intro --capture -`) into hash lines (see record_hash.hpp), one per
// 64768-byte record, so that the native build's capture can be compared with other builds'.
//
//   intro --capture - | record_hashes > native.txt
//
// A stream whose length is not a whole number of records is an error (exit 1) that says so.
#include <cstdio>
#include <span>
#include <vector>

#include "display/vga.hpp"
#include "host/web/record_hash.hpp"

int main() {
  constexpr std::size_t kRecord = display::kPictureBytes + display::kDacBytes;
  std::vector<std::uint8_t> record(kRecord);
  std::uint32_t n = 0;
  for (;;) {
    const std::size_t got = std::fread(record.data(), 1, kRecord, stdin);
    if (got == 0) break;
    if (got != kRecord) {
      std::fprintf(stderr,
                   "record_hashes: the stream ends inside record %u (%zu of its %zu bytes)\n",
                   static_cast<unsigned>(n), got, kRecord);
      return 1;
    }
    const std::span<const std::uint8_t> all(record);
    web::printRecordHash(stdout, n++, all.first(display::kPictureBytes),
                         all.subspan(display::kPictureBytes));
  }
  if (std::ferror(stdin)) {
    std::fprintf(stderr, "record_hashes: reading the stream failed after %u records\n",
                 static_cast<unsigned>(n));
    return 1;
  }
  return 0;
}
