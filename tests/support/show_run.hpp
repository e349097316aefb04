// Shared test fixtures: the repository's own data files, a whole show run on the virtual clock
// with a hook on every record, and the record numbers where the scenes and pauses begin.
//
// A whole show is 4229 records of 64768 bytes (274 MB), so nothing here keeps every record:
// `ShowDigest` keeps two hashes and the colour table of each (3.3 MB), `visitRecords` hands a
// test each record of a stretch with the show's live state, and `keepRecords` keeps the full
// pictures of the few records a test looks at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "machine/machine.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"
#include "tests/support/record_hash.hpp"

namespace testing_support {

inline std::vector<std::uint8_t> readRepoFile(const std::string& relative) {
  std::ifstream in(std::filesystem::path(INTRO_SOURCE_DIR) / relative, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline assets::DataFiles repoDataFiles() {
  return assets::DataFiles::fromBytes(readRepoFile("data/font.fnt"), readRepoFile("data/off.sin"));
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

// Runs a fresh show up to record `end` (exclusive) and hands `visit` every record from `first`
// on, with the show's live state; the show is stopped after record end - 1.
inline void visitRecords(std::uint32_t first, std::uint32_t end, const ShowRun::Hook& visit,
                         const assets::DataFiles& files) {
  auto live = std::make_unique<machine::Machine>();
  std::uint32_t index = 0;
  show::runVirtualShow(*live, files, [&](const display::RetraceView& view, bool) {
    if (index >= end) throw show::StopShow{};
    if (index >= first) visit(index, view, *live);
    ++index;
  });
}
inline void visitRecords(std::uint32_t first, std::uint32_t end, const ShowRun::Hook& visit) {
  visitRecords(first, end, visit, repoDataFiles());
}

// The full records of the chosen indices, from one fresh run that stops after the last of them.
inline std::map<std::uint32_t, Record> keepRecords(const std::set<std::uint32_t>& wanted) {
  std::map<std::uint32_t, Record> kept;
  if (wanted.empty()) return kept;
  visitRecords(*wanted.begin(), *wanted.rbegin() + 1,
               [&](std::uint32_t i, const display::RetraceView& v, const machine::Machine&) {
                 if (wanted.count(i) != 0) kept.emplace(i, toRecord(v));
               });
  return kept;
}

// Every record of the whole show reduced to its two hashes and its colour table.
struct RecordDigest {
  std::uint64_t pictureHash = 0;
  std::uint64_t dacHash = 0;
  std::array<std::uint8_t, display::kDacBytes> dac{};
  display::Rgb entry(int i) const {
    return {dac[3 * static_cast<std::size_t>(i)], dac[3 * static_cast<std::size_t>(i) + 1],
            dac[3 * static_cast<std::size_t>(i) + 2]};
  }
};

struct ShowDigest {
  std::vector<RecordDigest> records;
  bool finalSeen = false;
};

// The digest of one run of the whole show with the repository's data files, made once per test
// process.
inline const ShowDigest& showDigest() {
  static const ShowDigest digest = [] {
    ShowDigest d;
    d.records.reserve(show::kShowRecords);
    ShowRun run([&](std::uint32_t, const display::RetraceView& v, const machine::Machine&) {
      RecordDigest r;
      r.pictureHash = pictureHash(v);
      r.dacHash = dacHash(v);
      std::copy(v.dac.begin(), v.dac.end(), r.dac.begin());
      d.records.push_back(r);
    });
    run.run();
    d.finalSeen = run.finalSeen;
    return d;
  }();
  return digest;
}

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
