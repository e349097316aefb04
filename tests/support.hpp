// Shared test fixtures: in-memory data files, the repository's own data files, and a whole show
// run on the virtual clock with a hook on every record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "show/context.hpp"
#include "show/show_sequence.hpp"

namespace testing_support {

// A file service over named byte strings; a name it does not hold reads as nothing.
class MemoryFiles final : public assets::FileService {
 public:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  std::vector<std::string> requests;
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override {
    requests.emplace_back(name);
    const auto it = files.find(name);
    if (it == files.end()) return;
    const std::size_t n = std::min(destination.size(), it->second.size());
    std::copy_n(it->second.begin(), n, destination.begin());
  }
};

inline std::vector<std::uint8_t> readRepoFile(const std::string& relative) {
  std::ifstream in(std::filesystem::path(INTRO_SOURCE_DIR) / relative, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline MemoryFiles repoDataFiles() {
  MemoryFiles f;
  f.files["font.fnt"] = readRepoFile("data/font.fnt");
  f.files["off.sin"] = readRepoFile("data/off.sin");
  return f;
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
// every record (index, view, context); the context is the show's live state at that moment.
class ShowRun final : public display::RetraceHost {
 public:
  using Hook = std::function<void(std::uint32_t index, const display::RetraceView& view,
                                  const show::Context& c)>;
  explicit ShowRun(Hook hook) : hook_(std::move(hook)) {}

  void run(assets::FileService& files) {
    context = std::make_unique<show::Context>();
    context->vga.attach(this);
    try {
      show::ShowSequence(*context, files);
    } catch (const Stop&) {
    }
  }
  void run() {
    MemoryFiles files = repoDataFiles();
    run(files);
  }

  void retraceStarts(const display::RetraceView& view) override {
    if (hook_)
      hook_(records++, view, *context);
    else
      ++records;
  }
  void closingDelayStarts(const display::RetraceView& view) override {
    if (hook_) hook_(records, view, *context);
    ++records;
    finalSeen = true;
    throw Stop{};
  }

  std::unique_ptr<show::Context> context;
  std::uint32_t records = 0;
  bool finalSeen = false;

 private:
  struct Stop {};
  Hook hook_;
};

// Record numbers where the scenes begin and end (the first record each shows).
namespace at {
inline constexpr std::uint32_t kTitle = 0;           // 512 retraces
inline constexpr std::uint32_t kTitlePause = 512;    // 20
inline constexpr std::uint32_t kScroller = 532;      // 600 steps
inline constexpr std::uint32_t kScrollPause = 1132;  // 120
inline constexpr std::uint32_t kOrbit = 1252;        // 500
inline constexpr std::uint32_t kPause2 = 1752;       // 120
inline constexpr std::uint32_t kPalette = 1872;      // 500
inline constexpr std::uint32_t kPause3 = 2372;       // 120
inline constexpr std::uint32_t kGrid = 2492;         // 400
inline constexpr std::uint32_t kPause4 = 2892;       // 120
inline constexpr std::uint32_t kLight = 3012;        // 900
inline constexpr std::uint32_t kPause5 = 3912;       // 120
inline constexpr std::uint32_t kZoom = 4032;         // 196
inline constexpr std::uint32_t kFinal = 4228;        // the final record
}  // namespace at

}  // namespace testing_support
