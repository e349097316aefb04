// The player's seeks through the record store (filled once before): from the start to the final
// record, and the worst of 200 seeks to random records, each timed from the command to the tick
// that hands out the landing picture. The front end does no drawing and no waiting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/player/player.hpp"
#include "host/records/encoder.hpp"
#include "show/timeline.hpp"

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const records::Store& store() {
  static const std::unique_ptr<records::Store> s = [] {
    const assets::DataFiles files =
        assets::DataFiles::fromBytes(readFile(std::string(INTRO_SOURCE_DIR) + "/data/font.fnt"),
                                     readFile(std::string(INTRO_SOURCE_DIR) + "/data/off.sin"));
    auto filled = std::make_unique<records::Store>();
    records::fillStore(*filled, files);
    return filled;
  }();
  return *s;
}

void seekToTheEnd(benchmark::State& state) {
  for (auto _ : state) {
    player::Player p(store(), {0, true});
    p.tick(0);
    p.seekTo(show::kFinalRecord);
    const player::Frame f = p.tick(1);
    benchmark::DoNotOptimize(f.view);
  }
}

void worstOf200RandomSeeks(benchmark::State& state) {
  std::mt19937 random(3);
  double worstMs = 0;
  for (auto _ : state) {
    player::Player p(store(), {0, true});
    p.tick(0);
    std::chrono::nanoseconds worst{0};
    for (int i = 0; i < 200; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      p.seekTo(static_cast<std::int64_t>(random() % show::kShowRecords));
      const player::Frame f = p.tick(i + 1);
      benchmark::DoNotOptimize(f.view);
      worst = std::max(worst, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - t0));
    }
    const double ms = std::chrono::duration<double, std::milli>(worst).count();
    worstMs = std::max(worstMs, ms);
    state.SetIterationTime(ms / 1e3);
  }
  state.counters["worst_ms"] = worstMs;
}

}  // namespace

BENCHMARK(seekToTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(worstOf200RandomSeeks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK_MAIN();
