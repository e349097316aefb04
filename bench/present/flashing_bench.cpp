// What reduced flashing costs: counting the flashes of the whole show (the flash check, and the
// first pass of a plan), making the plan from a run of the show and from a full record store in a
// second pass (the window counts each record beside its store's fill instead: store_plan_bench),
// and one reduced picture (what a host pays per record inside the stretch, with the plan made).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/present/show_data.hpp"
#include "host/present/flash_analyser.hpp"
#include "host/present/flashing_switch.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"

namespace {

using bench_data::files;
using bench_data::filledStore;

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

// From here on, the same from the record store, filled once before: a second pass over the whole
// store, decoding every record (the window and the page's worker count each record as they make
// it instead).

// The store's pictures alone, decoded in order and handed on with their changes, nothing counted:
// what AnalyseTheWholeStore pays for LZ4 and the cursor; the rest of its time is the analyser's.
void BM_DecodeTheWholeStore(benchmark::State& state) {
  filledStore();
  for (auto _ : state) {
    std::uint32_t changed = 0;
    present::storePictures(filledStore())([&](const present::Picture& p) {
      if (p.indicesXorBefore != nullptr) changed += p.indicesXorBefore[display::kPictureBytes / 2];
      return true;
    });
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_DecodeTheWholeStore)->Unit(benchmark::kMillisecond);

void BM_AnalyseTheWholeStore(benchmark::State& state) {
  filledStore();
  for (auto _ : state) {
    present::FlashAnalyser analyser;
    int most = 0;
    present::storePictures(filledStore())([&](const present::Picture& p) {
      most = std::max(most, analyser.add(p).mostTransitions());
      return true;
    });
    benchmark::DoNotOptimize(most);
  }
}
BENCHMARK(BM_AnalyseTheWholeStore)->Unit(benchmark::kMillisecond);

void BM_PlanOfTheStore(benchmark::State& state) {
  filledStore();
  for (auto _ : state) {
    const auto plan = present::FlashPlan::of(present::storePictures(filledStore()));
    benchmark::DoNotOptimize(plan->recordsTouched());
  }
}
BENCHMARK(BM_PlanOfTheStore)->Unit(benchmark::kMillisecond);

// R once the plan is made: the filter joins the pipeline and the picture on screen is prepared
// again through it (a record inside the stretch: the costliest case).
void BM_SwitchToReducedWithThePlanMade(benchmark::State& state) {
  const auto plan = present::FlashPlan::of(present::storePictures(filledStore()));
  const std::uint32_t record = (plan->stretches().at(0).first + plan->stretches().at(0).end) / 2;
  records::Cursor cursor(filledStore());
  cursor.moveTo(record);
  const display::RetraceView view = cursor.view();
  for (auto _ : state) {
    present::Pipeline pipeline;
    present::FlashingSwitch flashing(pipeline, [&plan] { return plan; });
    flashing.set(true);
    benchmark::DoNotOptimize(&pipeline.prepare(view, record));
  }
}
BENCHMARK(BM_SwitchToReducedWithThePlanMade)->Unit(benchmark::kMicrosecond);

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
