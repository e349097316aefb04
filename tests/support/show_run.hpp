// Shared test fixtures: the repository's own data files, and a whole show run on the virtual
// clock with a hook on every record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "machine/machine.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

namespace testing_support {

inline std::vector<std::uint8_t> readRepoFile(const std::string& relative) {
  std::ifstream in(std::filesystem::path(INTRO_SOURCE_DIR) / relative, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline assets::DataFiles repoDataFiles() {
  return assets::DataFiles::fromBytes(readRepoFile("data/font.fnt"), readRepoFile("data/off.sin"));
}

inline std::uint64_t fnv1a(const std::uint8_t* p, std::size_t n,
                           std::uint64_t h = 0xcbf29ce484222325ULL) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

// One record of the picture stream: the picture and the DAC at a retrace start.
struct Record {
  std::vector<std::uint8_t> picture;
  std::vector<std::uint8_t> dac;
  display::Rgb entry(int i) const {
    return {dac[3 * static_cast<std::size_t>(i)], dac[3 * static_cast<std::size_t>(i) + 1],
            dac[3 * static_cast<std::size_t>(i) + 2]};
  }
  std::uint8_t at(int x, int y) const { return picture[static_cast<std::size_t>(y * 320 + x)]; }
};

inline Record toRecord(const display::RetraceView& v) {
  return Record{std::vector<std::uint8_t>(v.picture.begin(), v.picture.end()),
                std::vector<std::uint8_t>(v.dac.begin(), v.dac.end())};
}

// Runs the whole show on the virtual clock, without the closing delay's count. `onRecord` sees
// every record (index, view, machine); the machine is the show's live state at that moment.
class ShowRun {
 public:
  using Hook = std::function<void(std::uint32_t index, const display::RetraceView& view,
                                  const machine::Machine& m)>;
  explicit ShowRun(Hook hook) : hook_(std::move(hook)) {}

  void run(const assets::DataFiles& files) {
    live = std::make_unique<machine::Machine>();
    show::runVirtualShow(*live, files, [&](const display::RetraceView& view, bool final) {
      if (hook_) hook_(records, view, *live);
      ++records;
      if (final) finalSeen = true;
    });
  }
  void run() { run(repoDataFiles()); }

  std::unique_ptr<machine::Machine> live;  // the machine of the last run
  std::uint32_t records = 0;
  bool finalSeen = false;

 private:
  Hook hook_;
};

// Records where the scenes and pauses begin (the first record each shows), from the timeline.
namespace at {
constexpr std::uint32_t firstOf(std::string_view scene) {
  return show::sceneByKey(scene)->firstRecord;
}
// The first record after a scene: where the pause that follows it begins.
constexpr std::uint32_t after(std::string_view scene) {
  return show::sceneByKey(scene)->endRecord();
}
inline constexpr std::uint32_t kTitle = firstOf("title");
inline constexpr std::uint32_t kTitlePause = after("title");
inline constexpr std::uint32_t kScroller = firstOf("scroller");
inline constexpr std::uint32_t kScrollPause = after("scroller");
inline constexpr std::uint32_t kOrbit = firstOf("orbit");
inline constexpr std::uint32_t kPause2 = after("orbit");
inline constexpr std::uint32_t kPalette = firstOf("palette");
inline constexpr std::uint32_t kPause3 = after("palette");
inline constexpr std::uint32_t kGrid = firstOf("grid");
inline constexpr std::uint32_t kPause4 = after("grid");
inline constexpr std::uint32_t kLight = firstOf("light");
inline constexpr std::uint32_t kPause5 = after("light");
inline constexpr std::uint32_t kZoom = firstOf("zoom");
inline constexpr std::uint32_t kFinal = show::kFinalRecord;
}  // namespace at

}  // namespace testing_support
