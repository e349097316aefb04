// The cost of one frame of each scene (the frame's work, without its retrace wait), and of a
// whole capture of the show to /dev/null against merely writing its bytes there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "display/blit.hpp"
#include "display/buffers.hpp"
#include "host/capture/capture.hpp"
#include "machine/machine.hpp"
#include "scenes/dot_grid.hpp"
#include "scenes/orbit_feedback.hpp"
#include "scenes/palette_cycle.hpp"
#include "scenes/point_light.hpp"
#include "show/run.hpp"
#include "show/show_sequence.hpp"
#include "show/timeline.hpp"
#include "tests/support/show_run.hpp"
#include "text/wave_scroller.hpp"

namespace {

// Gives each benchmark its own machine in mode 13h with both tables filled. Scene state is left to
// the caller, which sets what its scene needs before the timed loop.
std::unique_ptr<machine::Machine> loadedShow() {
  auto c = std::make_unique<machine::Machine>();
  // This must be a named local, because the service keeps a reference to it. Both may go at
  // return, since the tables hold their own copies of the bytes.
  const assets::DataFiles files = testing_support::repoDataFiles();
  assets::MemoryFileService service(files);
  c->vga.setMode13h();
  assets::loadDataFiles(service, c->FontTable, c->WaveTable);
  return c;
}

void TitleCardFrame(benchmark::State& st) {
  auto c = loadedShow();
  int level = 0;
  for (auto _ : st) {
    c->vga.setDacEntry(0, {0, 0, 0});
    // The mask keeps the grey level within the DAC's 6-bit range: the 64th pass writes 63 and the
    // 65th starts again at 0.
    const auto l = static_cast<std::uint8_t>(level++ & 63);
    c->vga.setDacEntry(0, {l, l, l});
    // The result is never read here, so this keeps the compiler from dropping the work that
    // produced it.
    benchmark::DoNotOptimize(c->vga.dac());
  }
}
BENCHMARK(TitleCardFrame);

void WaveScrollerStep(benchmark::State& st) {
  auto c = loadedShow();
  c->ScrollerState.scrollText = text::kScrollText;
  c->ScrollerState.scrollColour = 1;
  for (auto _ : st) {
    text::drawStripThroughWave(*c);
    text::shiftStripLeft(c->ScrollStrip);
    text::renderColumnPair(*c);
    // The library decides how many passes run, so the index is wrapped here and the next pass
    // starts below 120.
    if (c->ScrollerState.scrollCharIndex >= 120) c->ScrollerState.scrollCharIndex = 0;
    benchmark::DoNotOptimize(c->vga.ScreenMemory.bytes);
  }
}
BENCHMARK(WaveScrollerStep);

void OrbitFeedbackFrame(benchmark::State& st) {
  auto c = loadedShow();
  c->ShowState.radiusX = 70;
  c->ShowState.radiusY = 50;
  std::uint16_t n = 500;
  for (auto _ : st) {
    scenes::pasteOrbitBlocks(*c, n);
    display::scaledBlit(c->ShowState, c->WorkBuffer, c->vga.ScreenMemory);
    // The three angles step by 8, 9 and 10 modulo 3600, so they repeat after 450, 400 and 360
    // passes and come back together only after 3600. The timing thus averages over many block
    // positions.
    c->ShowState.orbitAngle1 = static_cast<std::int16_t>((c->ShowState.orbitAngle1 + 8) % 3600);
    c->ShowState.orbitAngle2 = static_cast<std::int16_t>((c->ShowState.orbitAngle2 + 9) % 3600);
    c->ShowState.orbitAngle3 = static_cast<std::int16_t>((c->ShowState.orbitAngle3 + 10) % 3600);
    // Runs 500, 499, down to 1 and then back to 500, so pasteOrbitBlocks is never given 0.
    n = n > 1 ? static_cast<std::uint16_t>(n - 1) : 500;
    benchmark::DoNotOptimize(c->vga.ScreenMemory.bytes);
  }
}
BENCHMARK(OrbitFeedbackFrame);

void PaletteCycleFrame(benchmark::State& st) {
  auto c = loadedShow();
  // Built once outside the timing. Each pass then rotates the buffer the previous pass left, so
  // only rotation and upload are measured.
  display::buildFirePalette(c->PaletteBuffer);
  for (auto _ : st) {
    scenes::rotatePaletteBuffer(c->PaletteBuffer);
    display::uploadPaletteBuffer(c->PaletteBuffer, c->vga);
    benchmark::DoNotOptimize(c->vga.dac());
  }
}
BENCHMARK(PaletteCycleFrame);

void DotGridFrame(benchmark::State& st) {
  auto c = loadedShow();
  scenes::fillGridVertices(c->GridVertices);
  c->ShowState.currentVertexList = state::VertexListId::gridVertices;
  c->ShowState.projDistance = 600;
  std::int16_t angle = 10;
  for (auto _ : st) {
    c->ShowState.angleX = c->ShowState.angleY = c->ShowState.angleZ = angle;
    display::copyPictureToWork(c->CloudPicture, c->WorkBuffer);
    scenes::rotateVertices(*c);
    scenes::projectAndPlot(*c);
    display::copyWorkToScreen(c->WorkBuffer, c->vga.ScreenMemory);
    // The angle takes the 400 even values from 10 to 808 and then restarts at 10, with all three
    // axes sharing it.
    angle = static_cast<std::int16_t>(angle >= 808 ? 10 : angle + 2);
    benchmark::DoNotOptimize(c->vga.ScreenMemory.bytes);
  }
}
BENCHMARK(DotGridFrame);

void PointLightFrame(benchmark::State& st) {
  auto c = loadedShow();
  scenes::buildLightPointList(*c);
  scenes::startLight(*c);
  auto& s = c->ShowState;
  const scenes::LightColours colours(s.lightDivisor);  // made once a run of the scene
  for (auto _ : st) {
    scenes::shadeAndMoveLight(*c, colours);
    // Counts down by 2 and restarts at 1800 once it is 2 or less: 4, 2, 1800. The light therefore
    // keeps moving however many passes are run.
    s.lightCounter = static_cast<std::int16_t>(s.lightCounter <= 2 ? 1800 : s.lightCounter - 2);
    benchmark::DoNotOptimize(c->vga.ScreenMemory.bytes);
  }
}
BENCHMARK(PointLightFrame);

void ZoomFrame(benchmark::State& st) {
  auto c = loadedShow();
  // Filled before the loop, so the copy is not part of the measured time.
  display::copyPictureToWork(c->CloudPicture, c->WorkBuffer);
  float step = 0.01f;
  for (auto _ : st) {
    step = step + 0.01f;
    // The step grows before it is used, so the first pass scales with 0.02, which is also the
    // restart value. Repeated float additions are inexact, hence a greater-than test and not an
    // equality.
    if (step > 0.99f) step = 0.02f;
    c->ShowState.stepX = c->ShowState.stepY = step;
    display::scaledBlit(c->ShowState, c->WorkBuffer, c->vga.ScreenMemory);
    benchmark::DoNotOptimize(c->vga.ScreenMemory.bytes);
  }
}
BENCHMARK(ZoomFrame);

// The whole show on the virtual clock, every record written to /dev/null (the virtual clock skips
// the closing delay's count, as the capture does).
void FullCaptureToDevNull(benchmark::State& st) {
  // Opened once, so the loop pays for writes and not for opening. One buffer serves all records,
  // with the picture first and the DAC bytes straight after it.
  const int fd = ::open("/dev/null", O_WRONLY);
  std::vector<std::uint8_t> record(capture::kRecordBytes);
  const assets::DataFiles files = testing_support::repoDataFiles();
  for (auto _ : st) {
    show::runVirtualShow(files, [&](const display::RetraceView& v, bool) {
      std::memcpy(record.data(), v.picture.data(), v.picture.size());
      std::memcpy(record.data() + v.picture.size(), v.dac.data(), v.dac.size());
      benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
    });
  }
  ::close(fd);
  // A plain count for one pass of the show, not multiplied by the iterations.
  st.counters["records"] = show::kShowRecords;
}
// One iteration is a whole show, so the minimum time is set to two seconds to gather enough of
// them.
BENCHMARK(FullCaptureToDevNull)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: writing the 4229 records' bytes to /dev/null and nothing else.
void WriteCaptureBytesToDevNull(benchmark::State& st) {
  const int fd = ::open("/dev/null", O_WRONLY);
  std::vector<std::uint8_t> record(capture::kRecordBytes, 1);
  for (auto _ : st) {
    // One iteration stands for one whole show, as in FullCaptureToDevNull, so the two times can be
    // subtracted to leave the cost of running the show and copying its records.
    for (std::uint32_t i = 0; i < show::kShowRecords; ++i)
      benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
  }
  ::close(fd);
}
BENCHMARK(WriteCaptureBytesToDevNull)->Unit(benchmark::kMillisecond);

// The closing delay's count alone.
void ClosingDelay(benchmark::State& st) {
  // This time is not contained in FullCaptureToDevNull, so the two have to be read side by side.
  for (auto _ : st) show::closingDelay();
}
BENCHMARK(ClosingDelay)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies a main that runs the benchmarks registered above; --benchmark_filter=ZoomFrame runs
// that one alone.
BENCHMARK_MAIN();
