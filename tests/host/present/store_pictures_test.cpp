// The record store's records as a plan keeps them (present::storeRange, which the window's planner
// and the page both use): each call plays the records asked for, in order, each picture the
// store's record with the palette of its own colour table, as far as the store has them, and no
// further than the visitor wants.
#include "host/present/store_pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/records/encoder.hpp"
#include "host/records/store.hpp"

namespace present {
namespace {

// A made-up record: its number in its first two picture bytes, and a picture and a colour table
// (6-bit entries) that both change from one record to the next.
records::RecordBytes madeUpRecord(std::uint32_t k) {
  records::RecordBytes r{};
  for (std::size_t i = 0; i < display::kPictureBytes; ++i)
    r[i] = static_cast<std::uint8_t>(i / 1024 % 2 == 0 ? i / 1024 : i * 5 + k * 3);
  r[0] = static_cast<std::uint8_t>(k & 0xFF);
  r[1] = static_cast<std::uint8_t>(k >> 8);
  for (std::size_t j = 0; j < display::kDacBytes; ++j)
    r[display::kPictureBytes + j] = static_cast<std::uint8_t>((j + 7 * k) % 64);
  return r;
}

// A store of the first `count` made-up records, with room for `capacity`.
std::unique_ptr<records::Store> madeUpStore(std::uint32_t count, std::uint32_t capacity) {
  auto store = std::make_unique<records::Store>(capacity);
  records::Encoder encoder;
  for (std::uint32_t k = 0; k < count; ++k) store->append(k, encoder.encode(madeUpRecord(k)));
  return store;
}

TEST(StoreRange, PlaysTheRecordsAskedForAsFarAsTheStoreHasThem) {
  // 40 records in a store with room for 100: keys at 0, 16 and 32, deltas between.
  const auto store = madeUpStore(40, 100);
  struct Case {
    const char* what;
    std::uint32_t first;
    std::uint32_t end;
    std::uint32_t pictures;  // the visitor stops after this many
    std::uint32_t playedEnd;
  };
  constexpr std::uint32_t kAll = 1000;
  // One range for every case, in this order: a call depends on none before it (back to an
  // earlier record, on past one).
  const Case cases[] = {
      {"from the first record", 0, 5, kAll, 5},
      {"from a delta inside a key's run", 19, 23, kAll, 23},
      {"from a key", 32, 35, kAll, 35},
      {"back, across a key", 14, 18, kAll, 18},
      {"past the records the store has", 37, 45, kAll, 40},
      {"none of them in the store yet", 40, 45, kAll, 40},
      {"past the store's room", 98, 120, kAll, 98},
      {"nothing asked for", 3, 3, kAll, 3},
      {"the visitor stops after four", 5, 30, 4, 9},
      {"the visitor stops after the first", 20, 40, 1, 21},
  };
  const FlashPlan::PictureRange range = storeRange(*store);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> played;
    range(c.first, c.end, [&](const Picture& p) {
      EXPECT_TRUE(p.indexed());
      const auto k = static_cast<std::uint32_t>(p.indices[0] | p.indices[1] << 8);
      played.push_back(k);
      const records::RecordBytes r = madeUpRecord(k);
      EXPECT_TRUE(std::equal(p.indices, p.indices + display::kPictureBytes, r.begin()))
          << "the picture of record " << k;
      const Palette colours = paletteOf(std::span<const std::uint8_t, display::kDacBytes>(
          r.data() + display::kPictureBytes, display::kDacBytes));
      EXPECT_TRUE(p.palette != nullptr && *p.palette == colours) << "the palette of record " << k;
      return played.size() < c.pictures;
    });
    std::vector<std::uint32_t> expected;
    for (std::uint32_t k = c.first; k < c.playedEnd; ++k) expected.push_back(k);
    EXPECT_EQ(played, expected);
  }
}

}  // namespace
}  // namespace present
