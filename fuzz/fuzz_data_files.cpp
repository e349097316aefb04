// Fuzz target for the two data files anyone can replace. The input is split in two: the first two
// bytes (little-endian) give the length of "font.fnt", clamped to what follows; the rest is
// "off.sin". Either part may be empty, shorter than its table or longer. The bytes go through an
// in-memory file service into the loader, then the show runs on the virtual clock through the
// title card and the wave scroller, the code that reads the font and wave tables, and stops.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "show/context.hpp"
#include "show/show_sequence.hpp"

namespace {

// The opening "presents" and title card (512 retraces), the pause (20) and the scroller (600).
constexpr std::uint32_t kRetracesThroughScroller = 512 + 20 + 600;

struct StopRun {};

class SplitFiles final : public assets::FileService {
 public:
  SplitFiles(std::span<const std::uint8_t> font, std::span<const std::uint8_t> wave)
      : font_(font), wave_(wave) {}
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override {
    std::span<const std::uint8_t> source;
    if (name == assets::kFontFileName)
      source = font_;
    else if (name == assets::kWaveFileName)
      source = wave_;
    else
      std::abort();  // the show asks for no other file
    const std::size_t n = std::min(source.size(), destination.size());
    std::copy_n(source.begin(), n, destination.begin());
  }

 private:
  std::span<const std::uint8_t> font_;
  std::span<const std::uint8_t> wave_;
};

class CountingHost final : public display::RetraceHost {
 public:
  void retraceStarts(const display::RetraceView& view) override {
    // Retraces are handed over one by one, in order, with 6-bit colour values only.
    if (view.retraceIndex != seen_) std::abort();
    for (std::uint8_t v : view.dac)
      if (v > 63) std::abort();
    if (++seen_ == kRetracesThroughScroller) throw StopRun{};
  }
  void closingDelayStarts(const display::RetraceView&) override { throw StopRun{}; }
  std::uint32_t seen() const { return seen_; }

 private:
  std::uint32_t seen_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  std::size_t fontLength = 0;
  if (input.size() >= 2) {
    fontLength = std::size_t{input[0]} | (std::size_t{input[1]} << 8);
    input = input.subspan(2);
  } else {
    input = {};
  }
  fontLength = std::min(fontLength, input.size());
  SplitFiles files(input.first(fontLength), input.subspan(fontLength));

  auto context = std::make_unique<show::Context>();
  CountingHost host;
  context->vga.attach(&host);
  try {
    show::ShowSequence(*context, files);
  } catch (const StopRun&) {
  }
  // Whatever the tables hold, the show reaches the end of the scroller.
  if (host.seen() != kRetracesThroughScroller) std::abort();
  return 0;
}
