// Reading the data files from disk: a file far longer than its table (here 1 GiB, sparse) costs
// the same as one of the exact size, because only the table's bytes are read. The peak resident
// size is reported as a counter, so a reader that pulled the whole file in would show there too.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/data_files.hpp"
#include "host/common/file_service.hpp"

namespace {

std::filesystem::path makeDataDir(std::uintmax_t fileBytes) {
  char tmpl[] = "/tmp/intro-bench-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(tmpl);
  for (auto name : {assets::kFontFileName, assets::kWaveFileName}) {
    const auto path = dir / std::string(name);
    std::ofstream(path, std::ios::binary) << "data";
    std::filesystem::resize_file(path, fileBytes);
  }
  return dir;
}

void BM_LoadDataFiles(benchmark::State& state) {
  const auto bytes = static_cast<std::uintmax_t>(state.range(0));
  const auto dir = makeDataDir(bytes);
  for (auto _ : state) {
    const assets::DataFiles files = host::readDataFiles(dir, nullptr);
    benchmark::DoNotOptimize(files.font.data());
    benchmark::DoNotOptimize(files.wave.data());
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_KiB"] = static_cast<double>(usage.ru_maxrss);
  state.counters["file_bytes"] = static_cast<double>(bytes);
  std::filesystem::remove_all(dir);
}
// Exactly the font table's size (the wave file then holds more than its table), and 1 GiB.
BENCHMARK(BM_LoadDataFiles)->Arg(4096)->Arg(std::int64_t{1} << 30);

}  // namespace

BENCHMARK_MAIN();
