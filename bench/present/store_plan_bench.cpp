// The window's plan of reduced flashing made beside the record store's fill
// (present::StoreFlashPlanner): what the count adds to the fill on the producer's thread, the same
// count on a second thread that reads the store behind the fill, the plan's remaining half from a
// finished count, and R once the plan is made (the time from R to the reduced picture, less the
// window's own draw).
//
//   build/bench/flash_plan_bench
//
// The "CPU" column is the whole process's processor time (every thread), "Time" the wall time;
// fill_ms is the wall time until the store was full.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "bench/present/show_data.hpp"
#include "host/present/flashing_switch.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/present/store_flash_plan.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using bench_data::files;
using bench_data::filledStore;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The store's fill alone, as the window's producer did it before the count joined it.
void BM_FillTheStore(benchmark::State& state) {
  for (auto _ : state) {
    records::Store store;
    benchmark::DoNotOptimize(records::fillStore(store, files()));
  }
}
BENCHMARK(BM_FillTheStore)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The window's fill: each record counted in the producer's own loop as it is appended, and the
// plan made there once the last is counted. The store is full when the plan is made.
void BM_FillTheStoreCountingInItsLoop(benchmark::State& state) {
  double fillMs = 0;
  for (auto _ : state) {
    records::Store store;
    present::StoreFlashPlanner planner(store);
    const auto start = Clock::now();
    records::fillStore(
        store, files(), {},
        [&](std::uint32_t record, const display::RetraceView& view,
            const records::RecordBytes* delta) { planner.add(record, view, delta); });
    fillMs += msSince(start);
    benchmark::DoNotOptimize(planner.plan()->recordsTouched());
  }
  state.counters["fill_ms"] = fillMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FillTheStoreCountingInItsLoop)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The other way: the producer fills alone, and a second thread counts each record from the store
// behind it (a cursor playing on by one record decodes one delta), then makes the plan. The fill
// is as fast as alone; the plan is ready once the count catches up.
void BM_FillTheStoreCountingOnASecondThread(benchmark::State& state) {
  double fillMs = 0;
  for (auto _ : state) {
    records::Store store;
    present::StoreFlashPlanner planner(store);
    const auto start = Clock::now();
    std::thread counter([&] {
      records::Cursor cursor(store);
      auto keyDelta = std::make_unique<records::RecordBytes>();
      auto before = std::make_unique<records::RecordBytes>();
      for (std::uint32_t k = 0; k < store.capacity(); ++k) {
        while (k >= store.available()) std::this_thread::yield();
        const bool key = k > 0 && records::isKey(k);
        if (key) *before = cursor.bytes();
        cursor.moveTo(k);
        const records::RecordBytes* delta = cursor.delta();
        if (key) {
          for (std::size_t i = 0; i < records::kRecordBytes; ++i)
            (*keyDelta)[i] = static_cast<std::uint8_t>(cursor.bytes()[i] ^ (*before)[i]);
          delta = keyDelta.get();
        }
        planner.add(k, cursor.view(), delta);
      }
    });
    records::fillStore(store, files());
    fillMs += msSince(start);
    counter.join();
    benchmark::DoNotOptimize(planner.plan()->recordsTouched());
  }
  state.counters["fill_ms"] = fillMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FillTheStoreCountingOnASecondThread)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The plan's remaining half from a finished count: the stretches' records kept from the store.
void BM_PlanFromAFinishedCount(benchmark::State& state) {
  const present::FlashPlan::Stretches stretches =
      present::FlashPlan::stretchesOf(present::storePictures(filledStore()));
  for (auto _ : state) {
    const auto plan = present::FlashPlan::of(stretches, present::storeRange(filledStore()));
    benchmark::DoNotOptimize(plan->recordsTouched());
  }
}
BENCHMARK(BM_PlanFromAFinishedCount)->Unit(benchmark::kMillisecond);

// R once the store is full: the plan was made beside the fill (and taken by the switch), so the
// filter joins the pipeline and the picture on screen is prepared again through it (a record in
// the middle of the first stretch).
void BM_RToTheReducedPictureOnceTheStoreIsFull(benchmark::State& state) {
  records::Store store;
  present::StoreFlashPlanner planner(store);
  records::fillStore(store, files(), {},
                     [&](std::uint32_t record, const display::RetraceView& view,
                         const records::RecordBytes* delta) { planner.add(record, view, delta); });
  const auto plan = planner.plan();
  const std::uint32_t record = (plan->stretches().at(0).first + plan->stretches().at(0).end) / 2;
  records::Cursor cursor(store);
  cursor.moveTo(record);
  const display::RetraceView view = cursor.view();
  for (auto _ : state) {
    present::Pipeline pipeline;
    present::FlashingSwitch flashing(pipeline, [&planner] { return planner.plan(); });
    flashing.prepare();  // the window takes the plan once it is made, before any R
    flashing.set(true);
    benchmark::DoNotOptimize(&pipeline.prepare(view, record));
  }
}
BENCHMARK(BM_RToTheReducedPictureOnceTheStoreIsFull)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
