// The cost of the default .mp4 export (1600x1200, the whole show at 70 frames a second): the time
// and the peak memory of `intro --record show.mp4 --threads N` for 2 threads and for 15, and of
// the ffmpeg command line encoding the same pictures (8-bit RGB at 320x200, one per frame, from a
// pipe, enlarged with the same nearest-neighbour rule) with the same encoder settings, with its
// own choice of threads and with 2. Each program runs as a child process, alone; its peak memory
// is its peak resident size (wait4's ru_maxrss). The same for the upload recipe, 2880x2160 at 60
// frames a second (`--fps 60 --scale 9`), against the ffmpeg command line on the same 60 fps
// pictures (the pictures a 60 Hz display shows), with the settings the export chose for that size
// (one encoder whose eight threads share each picture). And the cost of filling the Y'CbCr planes
// of one picture.
//
//   build/bench/export_bench --benchmark_counters_tabular=true
//   build/bench/export_bench --benchmark_filter=Upload --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/common/clip.hpp"
#include "host/common/file_service.hpp"
#include "host/export/frame_schedule.hpp"
#include "host/export/picture.hpp"
#include "host/export/video_formats.hpp"
#include "host/present/colours.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

namespace {

namespace fs = std::filesystem;

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double peakMegabytes = 0;
};

// Runs `argv` with its standard error kept (it goes to the benchmark's); `feed`, when given,
// writes the child's standard input.
ChildRun runChild(const std::vector<std::string>& argv,
                  const std::function<void(std::FILE*)>& feed = nullptr) {
  int pipeFds[2] = {-1, -1};
  if (feed && ::pipe(pipeFds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (feed) {
      ::dup2(pipeFds[0], STDIN_FILENO);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (feed) {
    ::close(pipeFds[0]);
    std::FILE* in = ::fdopen(pipeFds[1], "w");
    feed(in);
    std::fclose(in);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ChildRun r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakMegabytes = double(usage.ru_maxrss) * 1024 / 1e6;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

double megabytes(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0.0 : double(n) / 1e6;
}

fs::path scratchDir() {
  const fs::path dir =
      fs::temp_directory_path() / ("intro-export-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The show as 8-bit RGB frames at `fps`: each record for the frames the export gives it (at 70
// every retrace once, then the final picture for the closing delay).
void writeRgbFramesAt(std::FILE* out, int fps) {
  const exporter::FrameSchedule schedule(host::Clip{}, fps);
  std::uint32_t record = 0;
  const assets::DataFiles files =
      host::readDataFiles(fs::path(INTRO_EXECUTABLE).parent_path(), nullptr);
  std::vector<std::uint8_t> rgb(64000 * 3);
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool final) {
    const auto colours = present::paletteOf(view.dac);
    for (std::size_t i = 0; i < 64000; ++i) {
      const std::uint32_t c = colours[view.picture[i]];
      rgb[3 * i] = std::uint8_t(c >> 16);
      rgb[3 * i + 1] = std::uint8_t(c >> 8);
      rgb[3 * i + 2] = std::uint8_t(c);
    }
    const std::uint32_t n = schedule.framesOf(final ? show::kFinalRecord : record).count();
    ++record;
    for (std::uint32_t k = 0; k < n; ++k) std::fwrite(rgb.data(), 1, rgb.size(), out);
  });
}

void writeRgbFrames(std::FILE* out) {
  writeRgbFramesAt(out, show::kRetracesPerSecond);
}

constexpr double kShowSeconds = double(host::kShowPeriods) / show::kRetracesPerSecond;

void report(benchmark::State& state, const ChildRun& r, const fs::path& file) {
  state.SetIterationTime(r.seconds);
  state.counters["seconds"] = r.seconds;
  state.counters["x_real_time"] = r.seconds > 0 ? kShowSeconds / r.seconds : 0;
  state.counters["peak_MB"] = r.peakMegabytes;
  state.counters["file_MB"] = megabytes(file);
}

// Runs the command once as the benchmark's one iteration, times it and reports it, then removes
// the scratch folder that holds its output.
void timeOnce(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& dir,
              const fs::path& file, const char* what,
              const std::function<void(std::FILE*)>& feed = nullptr) {
  ChildRun r;
  for (auto _ : state) {
    r = runChild(argv, feed);
    if (!r.ok) {
      state.SkipWithError(what);
      break;
    }
  }
  report(state, r, file);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The ffmpeg command line on the show's pictures at `fps`, enlarged to `size`, with the same H.264
// settings as the export (its table of encoder options, each as the option of that name): 4:2:0,
// BT.709. threads 0 lets it choose its threads; with `sliced`, its threads share each picture in
// slices, as the export's do.
std::vector<std::string> ffmpegCommandLine(int fps, const char* size, long threads, bool sliced,
                                           const fs::path& file) {
  std::vector<std::string> argv{
      "ffmpeg", "-v",       "error",      "-y",
      "-f",     "rawvideo", "-pix_fmt",   "rgb24",
      "-s",     "320x200",  "-framerate", std::to_string(fps),
      "-i",     "-",        "-vf",        std::string("scale=") + size + ":flags=neighbor",
      "-c:v",   "libx264"};
  for (const exporter::FfmpegOption& o : exporter::format_detail::kX264) {
    argv.push_back(std::string("-") + o.key);
    argv.push_back(std::string(o.value) +
                   (sliced && std::string(o.key) == "x264-params" ? ":sliced-threads=1" : ""));
  }
  for (const char* a : {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
                        "-color_trc", "bt709", "-color_range", "tv", "-movflags", "+faststart"})
    argv.emplace_back(a);
  if (threads > 0) {
    argv.push_back("-threads");
    argv.push_back(std::to_string(threads));
  }
  argv.push_back(file.string());
  return argv;
}

// intro --record show.mp4 --threads N.
void Mp4Export(benchmark::State& state) {
  const fs::path dir = scratchDir();
  const fs::path file = dir / "ours.mp4";
  timeOnce(
      state,
      {INTRO_EXECUTABLE, "--record", file.string(), "--threads", std::to_string(state.range(0))},
      dir, file, "intro --record failed");
}
BENCHMARK(Mp4Export)->ArgName("threads")->Arg(2)->Arg(15)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);

// The ffmpeg command line on the same pictures with the same settings; threads 0 lets it choose
// its threads, those it looks ahead on too.
void FfmpegCommandLine(benchmark::State& state) {
  const fs::path dir = scratchDir();
  const fs::path file = dir / "ffmpeg.mp4";
  timeOnce(state,
           ffmpegCommandLine(show::kRetracesPerSecond, "1600:1200", state.range(0), false, file),
           dir, file, "ffmpeg failed", writeRgbFrames);
}
BENCHMARK(FfmpegCommandLine)
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The upload recipe: intro --record show.mp4 --fps 60 --scale 9, on its own choice of threads.
void UploadExport(benchmark::State& state) {
  const fs::path dir = scratchDir();
  const fs::path file = dir / "ours.mp4";
  timeOnce(state, {INTRO_EXECUTABLE, "--record", file.string(), "--fps", "60", "--scale", "9"}, dir,
           file, "intro --record failed");
}
BENCHMARK(UploadExport)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The ffmpeg command line on the same 60 fps pictures at 2880x2160 with the same H.264 settings
// and the export's sliced threads, on as many threads (8), and with its own choice of threads
// (frame threads: the export's own settings before it kept to the memory).
void UploadFfmpegCommandLine(benchmark::State& state) {
  const fs::path dir = scratchDir();
  const fs::path file = dir / "ffmpeg.mp4";
  timeOnce(state, ffmpegCommandLine(60, "2880:2160", state.range(0), state.range(0) > 0, file), dir,
           file, "ffmpeg failed", [](std::FILE* out) { writeRgbFramesAt(out, 60); });
}
BENCHMARK(UploadFfmpegCommandLine)
    ->ArgName("sliced_threads")
    ->Arg(8)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Filling the planes of one picture at the upload's size, the default size and 640x480, from a
// table of its 256 colours.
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
BENCHMARK(Yuv420PlanesOfOnePicture)->Arg(9)->Arg(5)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
