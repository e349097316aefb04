// The window's work per picture: scaling one 320x200 picture through the colour table to the
// window's picture size, for each filter, at the sizes a window commonly has.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/present/scaler.hpp"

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

}  // namespace

BENCHMARK_CAPTURE(scalePicture, sharp, present::Filter::sharp)->Apply(sizes);
BENCHMARK_CAPTURE(scalePicture, nearest, present::Filter::nearest)->Apply(sizes);
BENCHMARK_CAPTURE(scalePicture, linear, present::Filter::linear)->Apply(sizes);

BENCHMARK_MAIN();
