// What reduced flashing costs: counting the flashes of the whole show (the flash check, and the
// first pass of a plan), making the plan (what the window does on a thread of its own as it opens
// and the page while it says "Preparing"), and one reduced picture (what a host pays per record
// inside the stretch, with the plan made).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "host/common/file_service.hpp"
#include "host/present/flash_analyser.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"

namespace {

const assets::DataFiles& files() {
  static const assets::DataFiles f = host::readDataFiles(std::filesystem::path(INTRO_DATA_DIR));
  return f;
}

void BM_AnalyseTheWholeShow(benchmark::State& state) {
  for (auto _ : state) {
    present::FlashAnalyser analyser;
    int most = 0;
    present::showPictures(files())([&](const present::Picture& p) {
      most = std::max(most, analyser.add(p).mostTransitions());
      return true;
    });
    benchmark::DoNotOptimize(most);
  }
}
BENCHMARK(BM_AnalyseTheWholeShow)->Unit(benchmark::kMillisecond);

void BM_PlanOfTheShow(benchmark::State& state) {
  for (auto _ : state) {
    const auto plan = present::FlashPlan::of(present::showPictures(files()));
    benchmark::DoNotOptimize(plan->recordsTouched());
  }
}
BENCHMARK(BM_PlanOfTheShow)->Unit(benchmark::kMillisecond);

void BM_OneReducedPicture(benchmark::State& state) {
  const auto plan = present::FlashPlan::of(present::showPictures(files()));
  present::RgbPicture picture{};
  const std::uint32_t record = (plan->stretches().at(0).first + plan->stretches().at(0).end) / 2;
  for (auto _ : state) {
    plan->reduce(record, picture);
    benchmark::DoNotOptimize(picture.data());
  }
}
BENCHMARK(BM_OneReducedPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
