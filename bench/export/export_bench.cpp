// The cost of the default .mp4 export, measured in one run against the ffmpeg command line
// encoding the same pictures (8-bit RGB at 320x200, one per frame, from a pipe) with the same
// encoder settings, and the cost of filling the Y'CbCr planes of one picture.
//
//   bench/export_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/file_service.hpp"
#include "host/common/rgb.hpp"
#include "host/export/picture.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

namespace {

namespace fs = std::filesystem;

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double megabytes(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0.0 : double(n) / 1e6;
}

// The show as 8-bit RGB frames: every retrace, then the final picture for the closing delay.
void writeRgbFrames(std::FILE* out) {
  const assets::DataFiles files =
      host::readDataFiles(fs::path(INTRO_EXECUTABLE).parent_path(), nullptr);
  std::vector<std::uint8_t> rgb(64000 * 3);
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool final) {
    const auto colours = host::dacToArgb(view.dac);
    for (std::size_t i = 0; i < 64000; ++i) {
      const std::uint32_t c = colours[view.picture[i]];
      rgb[3 * i] = std::uint8_t(c >> 16);
      rgb[3 * i + 1] = std::uint8_t(c >> 8);
      rgb[3 * i + 2] = std::uint8_t(c);
    }
    const std::uint32_t n = final ? show::closingDelayFrames(show::kRetracesPerSecond) : 1;
    for (std::uint32_t k = 0; k < n; ++k) std::fwrite(rgb.data(), 1, rgb.size(), out);
  });
}

void Mp4ExportAgainstFfmpegCommandLine(benchmark::State& state) {
  const fs::path dir =
      fs::temp_directory_path() / ("intro-export-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path ours = dir / "ours.mp4";
  const fs::path theirs = dir / "ffmpeg.mp4";
  double oursSeconds = 0;
  double theirSeconds = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    const std::string record =
        std::string(INTRO_EXECUTABLE) + " --record " + ours.string() + " 2>/dev/null";
    if (std::system(record.c_str()) != 0) {
      state.SkipWithError("intro --record failed");
      break;
    }
    oursSeconds = secondsSince(t);

    // The same H.264 settings as the export: veryfast, CRF 18, High profile, 4:2:0, BT.709.
    const std::string ffmpeg =
        "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 320x200 -framerate 70 -i - "
        "-vf scale=1600:1200:flags=neighbor -c:v libx264 -preset veryfast -crf 18 "
        "-profile:v high -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 "
        "-color_trc bt709 -color_range tv -movflags +faststart " +
        theirs.string();
    t = std::chrono::steady_clock::now();
    std::FILE* pipe = ::popen(ffmpeg.c_str(), "w");
    if (pipe == nullptr) {
      state.SkipWithError("cannot start ffmpeg");
      break;
    }
    writeRgbFrames(pipe);
    if (::pclose(pipe) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    theirSeconds = secondsSince(t);
    state.SetIterationTime(oursSeconds);
  }
  const double showSeconds =
      double(show::kShowRetraces + show::closingDelayFrames(show::kRetracesPerSecond)) /
      show::kRetracesPerSecond;
  state.counters["ours_s"] = oursSeconds;
  state.counters["ffmpeg_s"] = theirSeconds;
  state.counters["ours_over_ffmpeg"] = theirSeconds > 0 ? oursSeconds / theirSeconds : 0;
  state.counters["times_real_time"] = oursSeconds > 0 ? showSeconds / oursSeconds : 0;
  state.counters["ours_MB"] = megabytes(ours);
  state.counters["ffmpeg_MB"] = megabytes(theirs);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(Mp4ExportAgainstFfmpegCommandLine)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Filling the planes of one picture at the default size, from a table of its 256 colours.
void Yuv420PlanesOfOnePicture(benchmark::State& state) {
  std::vector<std::uint8_t> picture(64000), dac(768);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = std::uint8_t(i * 7 + i / 320);
  for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = std::uint8_t(i % 64);
  const display::RetraceView view{std::span<const std::uint8_t, 64000>(picture.data(), 64000),
                                  std::span<const std::uint8_t, 768>(dac.data(), 768), 0};
  const int scale = int(state.range(0));
  const exporter::Yuv420Converter converter(scale);
  const auto size = converter.size();
  std::vector<std::uint8_t> y(std::size_t(size.width) * size.height);
  std::vector<std::uint8_t> cb(y.size() / 4), cr(y.size() / 4);
  for (auto _ : state) {
    converter.convert(view, y.data(), size.width, cb.data(), size.width / 2, cr.data(),
                      size.width / 2);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Yuv420PlanesOfOnePicture)->Arg(5)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
