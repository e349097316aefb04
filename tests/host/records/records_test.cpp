// The record store: every record of the whole show comes back exactly as the capture writes it,
// by any way of reading (a read from the key, a cursor playing on, a cursor seeking about), also
// while the producer is still filling; and the store's edges on small synthetic stores: reads
// before a record is there, records appended out of order, key records and the deltas between,
// deltas made by hand (changes at the edges, everything changed, long runs) and runs that do not
// parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "host/records/encoder.hpp"
#ifndef __EMSCRIPTEN__
#include "host/records/producer.hpp"
#endif
#include "host/records/store.hpp"
#include "show/timeline.hpp"
#include "tests/support/capture_digest.hpp"
#include "tests/support/record_hash.hpp"
#include "tests/support/show_run.hpp"

namespace records {
namespace {

const assets::DataFiles& files() {
  static const assets::DataFiles f = testing_support::repoDataFiles();
  return f;
}

// The whole show's store, filled once per test process.
const Store& wholeStore() {
  static const std::unique_ptr<Store> store = [] {
    auto s = std::make_unique<Store>();
    fillStore(*s, files());
    return s;
  }();
  return *store;
}

std::uint64_t hashOf(const RecordBytes& bytes) {
  return testing_support::recordHash(bytes.data());
}

// A synthetic record: every byte a function of the record and the offset, with runs that stay
// from one record to the next (as the show's pictures mostly do) and bytes that change.
RecordBytes syntheticRecord(std::uint32_t k) {
  RecordBytes r{};
  for (std::size_t i = 0; i < kRecordBytes; ++i) {
    const std::size_t band = i / 4096;
    r[i] = static_cast<std::uint8_t>(band % 3 == 0 ? band : (i * 7 + k * (band + 1)) % 251);
  }
  return r;
}

// A store of the first `count` synthetic records, room for `capacity`.
std::unique_ptr<Store> syntheticStore(std::uint32_t count, std::uint32_t capacity) {
  auto store = std::make_unique<Store>(capacity);
  Encoder encoder;
  for (std::uint32_t k = 0; k < count; ++k) store->append(k, encoder.encode(syntheticRecord(k)));
  return store;
}

TEST(RecordStore, EveryRecordOfTheWholeShowReadsBackAsTheCaptureWroteIt) {
  const Store& store = wholeStore();
  const std::vector<std::uint64_t>& capture = testing_support::realShowRecords();
  ASSERT_EQ(capture.size(), show::kShowRecords);
  ASSERT_TRUE(store.complete());
  ASSERT_EQ(store.available(), show::kShowRecords);

  // Each record read on its own, from its key.
  std::vector<std::uint64_t> read;
  auto bytes = std::make_unique<RecordBytes>();
  for (std::uint32_t k = 0; k < store.available(); ++k) {
    ASSERT_TRUE(store.read(k, *bytes));
    read.push_back(hashOf(*bytes));
  }
  EXPECT_EQ(testing_support::firstDifference(capture, read), "");

  // A cursor playing the show on from the start, one delta a record.
  Cursor forward(store);
  std::vector<std::uint64_t> played;
  for (std::uint32_t k = 0; k < store.available(); ++k) {
    ASSERT_TRUE(forward.moveTo(k));
    played.push_back(hashOf(forward.bytes()));
  }
  EXPECT_EQ(testing_support::firstDifference(capture, played), "");
  EXPECT_EQ(forward.decoded(), show::kShowRecords);

  // A cursor seeking about, forwards and back, and the view it hands on.
  Cursor seeker(store);
  std::mt19937 random(21);
  for (int i = 0; i < 300; ++i) {
    const auto k = static_cast<std::uint32_t>(random() % show::kShowRecords);
    ASSERT_TRUE(seeker.moveTo(k));
    const display::RetraceView view = seeker.view();
    ASSERT_EQ(view.retraceIndex, k);
    ASSERT_EQ(testing_support::recordHash(view), capture[k]) << "record " << k;
  }
}

TEST(RecordStore, ReadsOfRecordsNotYetThereFailAndChangeNothing) {
  const auto store = syntheticStore(40, 100);
  EXPECT_EQ(store->available(), 40u);
  EXPECT_FALSE(store->complete());
  auto out = std::make_unique<RecordBytes>();
  out->fill(0xA5);
  for (const std::uint32_t k : {40u, 41u, 64u, 99u, 100u, 5000u}) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(store->read(k, *out));
    EXPECT_TRUE(std::all_of(out->begin(), out->end(), [](std::uint8_t b) { return b == 0xA5; }));
  }
  Cursor cursor(*store);
  EXPECT_FALSE(cursor.moveTo(40));
  EXPECT_FALSE(cursor.holds());
  ASSERT_TRUE(cursor.moveTo(39));
  EXPECT_FALSE(cursor.moveTo(40));
  EXPECT_EQ(cursor.record(), 39u);
  EXPECT_EQ(hashOf(cursor.bytes()), hashOf(syntheticRecord(39)));
}

TEST(RecordStore, RecordsAppendedOutOfOrderAreRefusedAndTheStoreStaysAsItWas) {
  const auto store = syntheticStore(3, 5);
  Encoder other;
  const std::vector<std::uint8_t> bytes = other.encode(syntheticRecord(0));
  const std::size_t stored = store->storedBytes();
  struct Case {
    const char* what;
    std::uint32_t record;
    std::vector<std::uint8_t> encoded;
  };
  const std::vector<Case> cases = {
      {"a repeat", 2, bytes},
      {"a gap", 4, bytes},
      {"from the start again", 0, bytes},
      {"no bytes", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(store->append(c.record, c.encoded), std::logic_error);
    EXPECT_EQ(store->available(), 3u);
    EXPECT_EQ(store->storedBytes(), stored);
  }
  store->append(3, bytes);
  store->append(4, bytes);
  EXPECT_TRUE(store->complete());
  EXPECT_THROW(store->append(5, bytes), std::logic_error);  // past the capacity
}

TEST(RecordStore, KeysStandAloneAndACursorDecodesOnlyWhatItMustFromTheNearestKey) {
  constexpr std::uint32_t kCount = 3 * kKeySpacing + 5;
  const auto store = syntheticStore(kCount, kCount);
  // Every record exact, at the edges of the keys' runs in particular.
  for (std::uint32_t k = 0; k < kCount; ++k) {
    auto out = std::make_unique<RecordBytes>();
    ASSERT_TRUE(store->read(k, *out));
    ASSERT_EQ(hashOf(*out), hashOf(syntheticRecord(k))) << "record " << k;
  }
  // A key decodes on its own, whatever was decoded before.
  auto garbage = std::make_unique<RecordBytes>();
  auto scratch = std::make_unique<RecordBytes>();
  garbage->fill(0x5A);
  store->decodeOnto(kKeySpacing, *garbage, *scratch);
  EXPECT_EQ(hashOf(*garbage), hashOf(syntheticRecord(kKeySpacing)));
  // A delta is the record XORed with the one before: onto the record before, it gives the record.
  auto before = std::make_unique<RecordBytes>(syntheticRecord(kKeySpacing + 6));
  store->decodeOnto(kKeySpacing + 7, *before, *scratch);
  EXPECT_EQ(hashOf(*before), hashOf(syntheticRecord(kKeySpacing + 7)));

  // What each move of a cursor decodes.
  struct Move {
    std::uint32_t to;
    std::uint64_t decodes;
  };
  const std::vector<Move> moves = {
      {0, 1},                                  // a key
      {1, 1},                                  // the next record: one delta
      {5, 4},                                  // on in the same run: the deltas up to it
      {5, 0},                                  // where it is
      {4, 5},                                  // one back: from the key
      {kKeySpacing - 1, kKeySpacing - 1 - 4},  // on to the run's last record
      {kKeySpacing, 1},                        // on into the next key
      {2 * kKeySpacing + 3, 4},                // a seek on: from the nearest key, not from here
      {kKeySpacing + 2, 3},                    // a seek back: from the nearest key
  };
  Cursor cursor(*store);
  for (const Move& m : moves) {
    SCOPED_TRACE(m.to);
    const std::uint64_t before_ = cursor.decoded();
    ASSERT_TRUE(cursor.moveTo(m.to));
    EXPECT_EQ(cursor.decoded() - before_, m.decodes);
    EXPECT_EQ(hashOf(cursor.bytes()), hashOf(syntheticRecord(m.to)));
  }
}

// Records made by hand, each a change from a record of its own. A record is a function of a base
// (bytes that vary, so that XOR zeros are not the record's own zeros) and of the offsets changed.
struct Change {
  const char* what;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;  // [first, end) changed
};

RecordBytes baseRecord() {
  RecordBytes r{};
  for (std::size_t i = 0; i < kRecordBytes; ++i) r[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return r;
}

RecordBytes changed(const RecordBytes& from, const Change& change) {
  RecordBytes r = from;
  for (const auto& [first, end] : change.ranges)
    for (std::size_t i = first; i < end; ++i)
      r[i] = static_cast<std::uint8_t>(r[i] ^ (i % 251 + 1));
  return r;
}

RecordBytes xorOf(const RecordBytes& a, const RecordBytes& b) {
  RecordBytes r{};
  for (std::size_t i = 0; i < kRecordBytes; ++i) r[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
  return r;
}

const std::vector<Change>& changes() {
  static const std::vector<Change> cases = [] {
    constexpr std::size_t kLast = kRecordBytes - 1;
    constexpr std::size_t kPicture = display::kPictureBytes;
    std::vector<Change> c = {
        {"nothing", {}},
        {"the first byte", {{0, 1}}},
        {"the last byte", {{kLast, kRecordBytes}}},
        {"both ends", {{0, 1}, {kLast, kRecordBytes}}},
        {"every byte", {{0, kRecordBytes}}},
        {"the picture's last byte and the colour table's first", {{kPicture - 1, kPicture + 1}}},
        {"the colour table alone", {{kPicture, kRecordBytes}}},
        {"the last byte of a word and the first of the next", {{7, 9}}},
        {"bytes 1, 7, 8, 9 and 64 apart",
         {{100, 101}, {102, 103}, {110, 111}, {119, 120}, {129, 130}, {194, 195}}},
        {"a run longer than two count bytes can say", {{1000, 1000 + 20000}}},
        {"a run from the first byte to the one before the last", {{0, kLast}}},
    };
    Change everyOther{"every other byte", {}};
    for (std::size_t i = 0; i < kRecordBytes; i += 2) everyOther.ranges.emplace_back(i, i + 1);
    c.push_back(everyOther);
    Change scattered{"a byte every 100", {}};
    for (std::size_t i = 50; i < kRecordBytes; i += 100) scattered.ranges.emplace_back(i, i + 1);
    c.push_back(scattered);
    return c;
  }();
  return cases;
}

// Each change round-tripped: the encoder's delta, the store's read, a cursor playing on and its
// delta, as a delta and as a key. The counts of the runs are varints of up to three bytes, more
// than a record's length, so no run is too long for its count.
TEST(RecordStore, HandMadeChangesComeBackExactWithTheirWholeDelta) {
  const RecordBytes base = baseRecord();
  for (const Change& change : changes()) {
    SCOPED_TRACE(change.what);
    const RecordBytes after = changed(base, change);
    const RecordBytes delta = xorOf(base, after);
    // Records 1 (a delta) and kKeySpacing (a key) are the change; every other record is the base.
    Store store(kKeySpacing + 1);
    Encoder encoder;
    for (std::uint32_t k = 0; k <= kKeySpacing; ++k) {
      const bool isChange = k == 1 || k == kKeySpacing;
      const RecordBytes& record = isChange ? after : base;
      store.append(k, encoder.encode(record));
      if (k > 0) {
        ASSERT_NE(encoder.delta(), nullptr) << "record " << k;
        const RecordBytes expected = k == 1 || k == kKeySpacing ? delta
                                     : k == 2                   ? delta  // back to the base
                                                                : RecordBytes{};
        EXPECT_TRUE(*encoder.delta() == expected) << "the encoder's delta of record " << k;
      }
    }
    auto out = std::make_unique<RecordBytes>();
    for (std::uint32_t k = 0; k <= kKeySpacing; ++k) {
      ASSERT_TRUE(store.read(k, *out));
      EXPECT_TRUE(*out == (k == 1 || k == kKeySpacing ? after : base)) << "record " << k;
    }
    Cursor cursor(store);
    ASSERT_TRUE(cursor.moveTo(0));
    ASSERT_TRUE(cursor.moveTo(1));
    EXPECT_TRUE(cursor.bytes() == after);
    ASSERT_NE(cursor.delta(), nullptr);
    EXPECT_TRUE(*cursor.delta() == delta);
    EXPECT_TRUE(*cursor.delta() == delta) << "asked a second time";
    ASSERT_TRUE(cursor.moveTo(2));
    EXPECT_TRUE(cursor.bytes() == base);
    ASSERT_NE(cursor.delta(), nullptr);
    EXPECT_TRUE(*cursor.delta() == delta) << "back to the base";
    EXPECT_EQ(store.knownSame(0, 1), change.ranges.empty());
    // A delta that changes little decompresses to little: the scratch past its runs is untouched
    // (but for the words LZ4's decoder may copy beyond the end it reaches, at most 64 bytes).
    auto before = std::make_unique<RecordBytes>(base);
    auto scratch = std::make_unique<RecordBytes>();
    scratch->fill(0xA5);
    const std::size_t size = store.decodeOnto(1, *before, *scratch);
    EXPECT_TRUE(*before == after);
    std::size_t changedBytes = 0;
    for (const auto& [first, end] : change.ranges) changedBytes += end - first;
    if (changedBytes < kRecordBytes / 4) {
      ASSERT_LT(size + 64, kRecordBytes);
      EXPECT_TRUE(std::all_of(scratch->begin() + static_cast<std::ptrdiff_t>(size + 64),
                              scratch->end(), [](std::uint8_t b) { return b == 0xA5; }))
          << "the runs take " << size << " bytes";
    }
    if (change.ranges.empty()) {
      EXPECT_EQ(size, 0u);
    }
  }
}

// One store of every change in turn, across keys: each delta a cursor playing on hands over, and
// the encoder's, is its record's XOR with the one before, whatever the delta before it set.
TEST(RecordStore, DeltasInTurnHoldNothingOfTheDeltaBefore) {
  std::vector<RecordBytes> records = {baseRecord()};
  for (int round = 0; round < 3; ++round)
    for (const Change& change : changes()) records.push_back(changed(records.back(), change));
  const auto count = static_cast<std::uint32_t>(records.size());
  Store store(count);
  Encoder encoder;
  Cursor cursor(store);
  for (std::uint32_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k);
    store.append(k, encoder.encode(records[k]));
    ASSERT_TRUE(cursor.moveTo(k));
    ASSERT_TRUE(cursor.bytes() == records[k]);
    if (k == 0) continue;
    const RecordBytes expected = xorOf(records[k - 1], records[k]);
    ASSERT_NE(encoder.delta(), nullptr);
    EXPECT_TRUE(*encoder.delta() == expected) << "the encoder's";
    if (isKey(k)) {
      EXPECT_EQ(cursor.delta(), nullptr);
      continue;
    }
    ASSERT_NE(cursor.delta(), nullptr);
    EXPECT_TRUE(*cursor.delta() == expected) << "the cursor's";
  }
}

// Runs our encoder would never make, compressed as it compresses them, as record 1: each read of
// it throws (under the sanitizers, with no byte read or written outside the runs and the record).
TEST(RecordStore, RunsThatDoNotParseThrowRatherThanReachPastTheRecord) {
  constexpr auto kEnd = static_cast<std::uint32_t>(kRecordBytes);
  // A count as the encoder writes it.
  const auto count = [](std::uint32_t value) {
    std::vector<std::uint8_t> bytes;
    while (value >= 0x80) {
      bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
  };
  const auto run = [&](std::uint32_t same, std::uint32_t length, std::size_t bytes) {
    std::vector<std::uint8_t> r = count(same);
    const std::vector<std::uint8_t> n = count(length);
    r.insert(r.end(), n.begin(), n.end());
    r.insert(r.end(), bytes, 0x3C);
    return r;
  };
  const auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> runs;
    std::size_t tail;  // for runs that parse: the bytes they change, at the record's end
  };
  constexpr std::size_t kThrows = 0;
  const std::vector<Case> cases = {
      {"the last byte (fine)", run(kEnd - 1, 1, 1), 1},
      {"a run to the record's end (fine)", run(kEnd - 9, 9, 9), 9},
      {"a run one byte past the record's end", run(kEnd - 8, 9, 9), kThrows},
      {"unchanged bytes past the record's end", run(kEnd, 1, 1), kThrows},
      {"a second run past the record's end", join(run(kEnd - 20, 10, 10), run(5, 6, 6)), kThrows},
      {"a count larger than any record", run(0, (1u << 21) - 1, 4), kThrows},
      {"a run longer than the runs left", run(10, 100, 99), kThrows},
      {"a run of no bytes", run(10, 0, 0), kThrows},
      {"the runs ending inside a count", {0x80}, kThrows},
      {"the runs ending after the unchanged count", count(10), kThrows},
      {"a count of four bytes", {0x80, 0x80, 0x80, 0x01, 0x01, 0x3C}, kThrows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store(2);
    Encoder encoder;
    const RecordBytes base = baseRecord();
    store.append(0, encoder.encode(base));
    std::vector<std::uint8_t> encoded(
        static_cast<std::size_t>(4 * kRecordBytes));  // more than LZ4's bound
    const int n = compressBytes(c.runs, encoded);
    ASSERT_GT(n, 0);
    encoded.resize(static_cast<std::size_t>(n));
    store.append(1, encoded);
    auto out = std::make_unique<RecordBytes>();
    Cursor cursor(store);
    ASSERT_TRUE(cursor.moveTo(0));
    if (c.tail == kThrows) {
      EXPECT_THROW(store.read(1, *out), std::logic_error);
      EXPECT_THROW(cursor.moveTo(1), std::logic_error);
      continue;
    }
    ASSERT_TRUE(store.read(1, *out));
    RecordBytes expected = base;
    for (std::size_t i = kRecordBytes - c.tail; i < kRecordBytes; ++i) expected[i] ^= 0x3C;
    EXPECT_TRUE(*out == expected);
  }
}

// The native producer is a thread; the page's is a Web Worker (host/web/worker_host.cpp), which the
// browser tests follow.
#ifndef __EMSCRIPTEN__
TEST(RecordStore, AReaderFollowingTheProducerSeesOnlyWholeRecords) {
  Store store;
  const std::vector<std::uint64_t>& capture = testing_support::realShowRecords();
  std::vector<std::uint64_t> seen;
  std::vector<std::uint64_t> seenFar;
  {
    Producer producer(store, files());
    // Two readers at once: one plays on close behind the producer; the other reads the newest
    // record there is, over and over.
    std::jthread far([&] {
      Cursor cursor(store);
      while (store.available() < show::kShowRecords) {
        const std::uint32_t newest = store.available();
        if (newest == 0) continue;
        ASSERT_TRUE(cursor.moveTo(newest - 1));
        ASSERT_EQ(testing_support::recordHash(cursor.view()), capture[newest - 1]);
        seenFar.push_back(newest - 1);
      }
    });
    Cursor cursor(store);
    for (std::uint32_t k = 0; k < show::kShowRecords; ++k) {
      ASSERT_TRUE(producer.waitFor(k, std::chrono::seconds(60))) << "record " << k;
      ASSERT_TRUE(cursor.moveTo(k));
      seen.push_back(testing_support::recordHash(cursor.view()));
    }
    producer.finish();
    EXPECT_TRUE(producer.done());
  }
  EXPECT_EQ(testing_support::firstDifference(capture, seen), "");
  EXPECT_TRUE(store.complete());
}

// What the producer hands on with each record (the window's flash count takes it there): every
// record in order, as the store then reads it, with its XOR with the record before (none for the
// first), on the producer's thread.
// Records made by hand: runs of equal records, across a key.
TEST(RecordStore, KnowsWhenRecordsAreTheSameAcrossDeltasThatChangeNothing) {
  // Record k's bytes are those of picture[k]; a key at 16 inside a run of equal records.
  const std::vector<int> picture = {0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2};
  Store store(static_cast<std::uint32_t>(picture.size()));
  Encoder encoder;
  for (std::size_t k = 0; k < picture.size(); ++k) {
    RecordBytes bytes{};
    bytes[static_cast<std::size_t>(picture[k]) * 1000] = 7;  // a pixel of its own per picture
    store.append(static_cast<std::uint32_t>(k), encoder.encode(bytes));
  }
  const struct {
    std::uint32_t a, b;
    bool same;
  } cases[] = {
      {0, 0, true},    {0, 1, true},    {1, 0, true},
      {1, 2, false},   {2, 4, true},    {0, 4, false},
      {5, 15, true},   {15, 16, false},  // a key is not vouched for
      {16, 17, true},  {5, 17, false},  {17, 18, false},
      {18, 19, false}, {17, 19, false},  // the same bytes again, but not by deltas that change
                                         // nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(store.knownSame(c.a, c.b), c.same) << "records " << c.a << " and " << c.b;
}

TEST(RecordStore, TheProducerHandsOnEachRecordWithItsChangesFromTheOneBefore) {
  constexpr std::uint32_t kRecords = 3 * kKeySpacing + 5;  // keys and deltas both
  Store store(kRecords);
  std::vector<std::uint32_t> order;
  std::vector<std::unique_ptr<RecordBytes>> records;
  std::vector<std::unique_ptr<RecordBytes>> deltas;
  std::vector<std::thread::id> threads;
  {
    Producer producer(
        store, files(),
        [&](std::uint32_t record, const display::RetraceView& view, const RecordBytes* delta) {
          order.push_back(record);
          threads.push_back(std::this_thread::get_id());
          auto bytes = std::make_unique<RecordBytes>();
          std::copy(view.picture.begin(), view.picture.end(), bytes->begin());
          std::copy(view.dac.begin(), view.dac.end(), bytes->begin() + display::kPictureBytes);
          records.push_back(std::move(bytes));
          deltas.push_back(delta ? std::make_unique<RecordBytes>(*delta) : nullptr);
        });
    producer.finish();
  }
  ASSERT_EQ(order.size(), kRecords);
  auto read = std::make_unique<RecordBytes>();
  for (std::uint32_t k = 0; k < kRecords; ++k) {
    ASSERT_EQ(order[k], k);
    EXPECT_NE(threads[k], std::this_thread::get_id()) << "record " << k;
    ASSERT_TRUE(store.read(k, *read));
    EXPECT_TRUE(*records[k] == *read) << "record " << k << " is not the store's";
    if (k == 0) {
      EXPECT_EQ(deltas[k], nullptr);
      continue;
    }
    ASSERT_NE(deltas[k], nullptr) << "record " << k;
    RecordBytes expected{};
    for (std::size_t i = 0; i < kRecordBytes; ++i)
      expected[i] = static_cast<std::uint8_t>((*records[k])[i] ^ (*records[k - 1])[i]);
    EXPECT_TRUE(*deltas[k] == expected) << "record " << k << (isKey(k) ? " (a key)" : "");
  }
}

TEST(RecordStore, AProducerStoppedEarlyLeavesTheRecordsItAppendedWhole) {
  Store store;
  {
    Producer producer(store, files());
    ASSERT_TRUE(producer.waitFor(100, std::chrono::seconds(60)));
  }  // stopped here, wherever it is
  const std::uint32_t n = store.available();
  EXPECT_GE(n, 101u);
  const std::vector<std::uint64_t>& capture = testing_support::realShowRecords();
  auto out = std::make_unique<RecordBytes>();
  ASSERT_TRUE(store.read(n - 1, *out));
  EXPECT_EQ(hashOf(*out), capture[n - 1]);
}

#endif  // __EMSCRIPTEN__

}  // namespace
}  // namespace records
