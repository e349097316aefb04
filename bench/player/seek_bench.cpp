// The player's worst seek: from the start to the final record, replayed on the virtual clock
// (a seek back from the end costs the same: a fresh show run ahead). The time is from the
// command to the landing picture's present; the front end does no drawing and no waiting.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/player/player.hpp"
#include "show/timeline.hpp"

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Pauses at the start, seeks to the end when asked, quits once it has landed.
class SeekingFrontEnd final : public player::FrontEnd {
 public:
  player::Player* player = nullptr;
  bool asked = false;
  std::int64_t nowNs() override { return 0; }
  void present(const display::RetraceView&, const player::Status& s, bool) override {
    if (s.record == show::kFinalRecord) player->quit();
  }
  void sleepUntil(std::int64_t) override {}
  void waitForInput(std::int64_t) override {
    if (!asked) {
      asked = true;
      player->seekTo(show::kFinalRecord);
    } else {
      player->quit();
    }
  }
  void pollInput() override {}
};

void seekToTheEnd(benchmark::State& state) {
  const assets::DataFiles files =
      assets::DataFiles::fromBytes(readFile(std::string(INTRO_SOURCE_DIR) + "/data/font.fnt"),
                                   readFile(std::string(INTRO_SOURCE_DIR) + "/data/off.sin"));
  for (auto _ : state) {
    SeekingFrontEnd front;
    player::Player p(front, files);
    front.player = &p;
    p.run({0, true});
  }
}

}  // namespace

BENCHMARK(seekToTheEnd)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
