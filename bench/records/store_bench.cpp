// The record store: the whole show filled into it (its time, and as counters the store's size,
// the deltas kept as the whole XOR and the mean length of the others' runs),
// and the worst of 200 seeks to random records through a cursor (a seek decodes a key and at
// most kKeySpacing - 1 deltas), and playing on by one record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/records/encoder.hpp"
#include "host/records/store.hpp"
#include "show/timeline.hpp"

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const assets::DataFiles& files() {
  static const assets::DataFiles f =
      assets::DataFiles::fromBytes(readFile(std::string(INTRO_SOURCE_DIR) + "/data/font.fnt"),
                                   readFile(std::string(INTRO_SOURCE_DIR) + "/data/off.sin"));
  return f;
}

const records::Store& wholeStore() {
  static const std::unique_ptr<records::Store> store = [] {
    auto s = std::make_unique<records::Store>();
    records::fillStore(*s, files());
    return s;
  }();
  return *store;
}

// The whole show run once on the virtual clock into a fresh store.
void fillTheWholeStore(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    records::Store store;
    records::fillStore(store, files());
    bytes = store.storedBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["store_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["bytes_per_record"] = static_cast<double>(bytes) / show::kShowRecords;
  // What the deltas decompress to: their runs, or a whole record for those kept as the whole XOR.
  const records::Store& store = wholeStore();
  auto record = std::make_unique<records::RecordBytes>();
  auto scratch = std::make_unique<records::RecordBytes>();
  double runsBytes = 0;
  double runsDeltas = 0;
  double wholeDeltas = 0;
  for (std::uint32_t k = 0; k < store.available(); ++k) {
    const std::size_t n = store.decodeOnto(k, *record, *scratch);
    if (records::isKey(k)) continue;
    if (n == records::kRecordBytes) {
      ++wholeDeltas;
    } else {
      runsBytes += static_cast<double>(n);
      ++runsDeltas;
    }
  }
  state.counters["deltas_kept_whole"] = wholeDeltas;
  state.counters["runs_bytes_per_delta"] = runsBytes / runsDeltas;
}

// 200 seeks to random records, each from where the one before landed; the time is the worst.
void worstOf200RandomSeeks(benchmark::State& state) {
  const records::Store& store = wholeStore();
  std::mt19937 random(7);
  double worstMs = 0;
  double sumMs = 0;
  std::int64_t seeks = 0;
  for (auto _ : state) {
    records::Cursor cursor(store);
    std::chrono::nanoseconds worst{0};
    for (int i = 0; i < 200; ++i) {
      const auto k = static_cast<std::uint32_t>(random() % show::kShowRecords);
      const auto t0 = std::chrono::steady_clock::now();
      cursor.moveTo(k);
      benchmark::DoNotOptimize(cursor.bytes().data());
      const auto t = std::chrono::steady_clock::now() - t0;
      worst = std::max(worst, std::chrono::duration_cast<std::chrono::nanoseconds>(t));
      sumMs += std::chrono::duration<double, std::milli>(t).count();
      ++seeks;
    }
    const double ms = std::chrono::duration<double, std::milli>(worst).count();
    worstMs = std::max(worstMs, ms);
    state.SetIterationTime(ms / 1e3);
  }
  state.counters["worst_ms"] = worstMs;
  state.counters["mean_ms"] = sumMs / static_cast<double>(seeks);
}

// The worst single seek there is: to the last record of a key's run, from elsewhere.
void seekToTheEndOfAKeysRun(benchmark::State& state) {
  const records::Store& store = wholeStore();
  records::Cursor cursor(store);
  std::uint32_t k = records::kKeySpacing - 1;
  for (auto _ : state) {
    cursor.moveTo(k);
    benchmark::DoNotOptimize(cursor.bytes().data());
    k += records::kKeySpacing;
    if (k >= show::kShowRecords) k = records::kKeySpacing - 1;
  }
}

// Playing on: one delta decoded a record.
void playOnByOneRecord(benchmark::State& state) {
  const records::Store& store = wholeStore();
  records::Cursor cursor(store);
  std::uint32_t k = 0;
  for (auto _ : state) {
    cursor.moveTo(k);
    benchmark::DoNotOptimize(cursor.bytes().data());
    k = (k + 1) % show::kShowRecords;
  }
}

}  // namespace

BENCHMARK(fillTheWholeStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(worstOf200RandomSeeks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(seekToTheEndOfAKeysRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(playOnByOneRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
