// The whole show on the virtual clock, the work a seek replays before the player can present the
// record it wants: the time each scene and pause takes, and the whole run, the best and the median
// of several runs. Built for WebAssembly by the web preset (run under node) and natively beside
// the other benchmarks, from this one source, so that the two figures compare the same work.
//
//   node --no-experimental-fetch build-web/virtual_run_bench.js DATA_DIR [RUNS]
//   build/bench/virtual_run_bench DATA_DIR [RUNS]
//
// DATA_DIR holds font.fnt and off.sin. RUNS (default 15) is the number of timed runs after one
// run that warms up. The records are not looked at: the sink only counts them, as a seek does
// until it reaches the record wanted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data_files.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> readFile(const std::string& dir, std::string_view name, bool& ok) {
  const std::string path = dir + "/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "virtual_run_bench: cannot read %s\n", path.c_str());
    ok = false;
    return {};
  }
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The seconds each step of the timeline took in one run: the time from the wait before a
// record to the wait of that record belongs to the step that holds the record.
std::vector<double> timedRun(const assets::DataFiles& files, std::uint32_t& records) {
  std::vector<double> stepSeconds(show::kTimeline.size() + 1, 0.0);
  records = 0;
  Clock::time_point last = Clock::now();
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool final) {
    const Clock::time_point now = Clock::now();
    const show::Step* step = final ? nullptr : show::stepAt(view.retraceIndex);
    const std::size_t slot = step == nullptr ? show::kTimeline.size()
                                             : static_cast<std::size_t>(step - &show::kTimeline[0]);
    stepSeconds[slot] += std::chrono::duration<double>(now - last).count();
    ++records;
    last = Clock::now();
  });
  return stepSeconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: virtual_run_bench DATA_DIR [RUNS]\n");
    return 2;
  }
  int runs = 15;
  if (argc == 3) {
    char* end = nullptr;
    const long n = std::strtol(argv[2], &end, 10);
    runs = (*end == '\0' && n >= 1 && n <= 100000) ? static_cast<int>(n) : 0;
    if (runs < 1) {
      std::fprintf(stderr, "virtual_run_bench: RUNS must be a count from 1 to 100000, not \"%s\"\n",
                   argv[2]);
      return 2;
    }
  }
  bool ok = true;
  const std::vector<std::uint8_t> font = readFile(argv[1], assets::kFontFileName, ok);
  const std::vector<std::uint8_t> wave = readFile(argv[1], assets::kWaveFileName, ok);
  if (!ok) return 1;
  const assets::DataFiles files = assets::DataFiles::fromBytes(font, wave);

  std::uint32_t records = 0;
  timedRun(files, records);  // warm-up
  const std::size_t slots = show::kTimeline.size() + 1;
  std::vector<std::vector<double>> perSlot(slots);
  std::vector<double> totals;
  for (int r = 0; r < runs; ++r) {
    const std::vector<double> t = timedRun(files, records);
    double total = 0;
    for (std::size_t i = 0; i < slots; ++i) {
      perSlot[i].push_back(t[i]);
      total += t[i];
    }
    totals.push_back(total);
  }
  if (records != show::kShowRecords) {
    std::fprintf(stderr, "virtual_run_bench: a run gave %u records, not %u\n",
                 static_cast<unsigned>(records), static_cast<unsigned>(show::kShowRecords));
    return 1;
  }

  std::printf("%u records a run, %d timed runs; milliseconds, best and median\n",
              static_cast<unsigned>(records), runs);
  double pauses = 0;
  double pausesMedian = 0;
  for (std::size_t i = 0; i < show::kTimeline.size(); ++i) {
    const show::Step& step = show::kTimeline[i];
    const double best = *std::min_element(perSlot[i].begin(), perSlot[i].end()) * 1e3;
    const double med = median(perSlot[i]) * 1e3;
    if (step.isPause()) {
      pauses += best;
      pausesMedian += med;
      continue;
    }
    std::printf("  %-10s %8.2f %8.2f\n", std::string(step.key).c_str(), best, med);
  }
  std::printf("  %-10s %8.2f %8.2f\n", "pauses", pauses, pausesMedian);
  std::printf("  %-10s %8.2f %8.2f\n", "final",
              *std::min_element(perSlot.back().begin(), perSlot.back().end()) * 1e3,
              median(perSlot.back()) * 1e3);
  std::printf("  %-10s %8.2f %8.2f\n", "whole",
              *std::min_element(totals.begin(), totals.end()) * 1e3, median(totals) * 1e3);
  return 0;
}
