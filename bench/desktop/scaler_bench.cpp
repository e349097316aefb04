// The window's work per picture: scaling one 320x200 picture through the colour table to the
// window's picture size, for each filter, at the sizes a window commonly has; and the main
// thread's work for each picture of the whole show in order, as the window shows it: the record
// read from the filled store, the presentation pipeline, and the scaler keeping what it drew
// before (only what changed is drawn), at the window's default size and full screen on a
// 1920x1080 display.
//
//   build/bench/desktop_bench
//
// showInOrder's us_per_picture is the store's read, the pipeline and the scaler for one picture;
// readInOrder's is the store's read alone, so the difference is the presentation's part.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/present/show_data.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/scaler.hpp"
#include "host/records/store.hpp"

namespace {

void scalePicture(benchmark::State& state, present::Filter filter) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  std::array<std::uint8_t, display::kPictureBytes> picture{};
  std::array<std::uint8_t, display::kDacBytes> dac{};
  for (std::size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<std::uint8_t>((i * 7 + i / 320 * 13) & 0xFF);
  for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
  present::Scaler scaler(w, h, filter);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (auto _ : state) {
    scaler.scale(picture, dac, out.data(), w * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 480})->Args({960, 720})->Args({1440, 1080})->Args({1280, 800})->Args({2880, 2160});
}

// Every record of the show in order, read from the store; with `present`, each one also through
// the pipeline and scaled into a picture that keeps what the previous one drew.
void walkTheShow(benchmark::State& state, present::Filter filter, bool present) {
  const records::Store& store = bench_data::filledStore();
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  std::int64_t pictures = 0;
  for (auto _ : state) {
    records::Cursor cursor(store);
    present::Pipeline pipeline;
    present::Scaler scaler(w, h, filter);
    for (std::uint32_t r = 0; r < store.available(); ++r) {
      cursor.moveTo(r);
      if (present) {
        const display::RetraceView view = cursor.view();
        scaler.scale(pipeline.prepare(view, r), out.data(), w * 4, true);
      }
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
      ++pictures;
    }
  }
  state.counters["us_per_picture"] =
      benchmark::Counter(static_cast<double>(pictures) * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(walkTheShow, showInOrder, present::Filter::sharp, true)
    ->Args({640, 480})
    ->Args({1440, 1080})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walkTheShow, readInOrder, present::Filter::sharp, false)
    ->Args({640, 480})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scalePicture, sharp, present::Filter::sharp)->Apply(sizes);
BENCHMARK_CAPTURE(scalePicture, nearest, present::Filter::nearest)->Apply(sizes);
BENCHMARK_CAPTURE(scalePicture, linear, present::Filter::linear)->Apply(sizes);

BENCHMARK_MAIN();
