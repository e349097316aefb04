// Fuzz target for the two data files anyone can replace. The input is split in two: the first two
// bytes (little-endian) give the length of "font.fnt", clamped to what follows; the rest is
// "off.sin". Either part may be empty, shorter than its table or longer. The bytes become the
// data-file value a host would read (the first bytes of each, up to its table's size) and go
// through the in-memory file service into the loader; then the show runs through the title card
// and the wave scroller, the code that reads the font and wave tables, and is stopped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

namespace {

// The retraces up to the end of the scroller: the title card, its pause and the scroller.
constexpr std::uint32_t kRetracesThroughScroller = show::sceneByKey("scroller")->endRecord();

class CountingHost final : public display::RetraceHost {
 public:
  void retraceStarts(const display::RetraceView& view) override {
    // Retraces are handed over one by one, in order, with 6-bit colour values only.
    if (view.retraceIndex != seen_) std::abort();
    for (std::uint8_t v : view.dac)
      if (v > 63) std::abort();
    if (++seen_ == kRetracesThroughScroller) throw show::StopShow{};
  }
  void closingDelayStarts(const display::RetraceView&) override { throw show::StopShow{}; }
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
  const assets::DataFiles files =
      assets::DataFiles::fromBytes(input.first(fontLength), input.subspan(fontLength));

  CountingHost host;
  // Whatever the tables hold, the show reaches the end of the scroller and is stopped there.
  if (show::runShow(host, files) != show::ShowEnd::stopped) std::abort();
  if (host.seen() != kRetracesThroughScroller) std::abort();
  return 0;
}
