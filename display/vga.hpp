// A model of the display adapter in its 320x200, 256-colour mode.
//
// Modelled: the 64 KiB video memory window (`ScreenMemory`, 16-bit offsets that wrap; bytes
// 0..63999 are the visible picture, one colour index a pixel), the 256-entry colour table (DAC)
// with 6-bit components and its auto-incrementing write index that wraps from entry 255 to 0, the
// vertical-retrace status bit, and the mode switch, which clears video memory and loads the
// adapter's default colour table into all 256 entries.
//
// Time. The adapter starts a retrace 70 times a second; the show observes them only through the
// two waits. Who decides when a retrace starts is the host behind the device (`RetraceHost`): a
// virtual clock returns at once, the desktop window sleeps to the retrace's deadline. The show's
// work after a retrace start is deemed to outlast the retrace pulse, so every wait observes
// exactly one retrace start. A test can place the clock inside a retrace (`placeInRetrace`): then
// `waitRetraceActive` returns at once and `waitNextRetrace` lets the pulse end and waits for the
// following start.
//
// Left out: text modes, planar memory, the DAC's read port and pixel mask, horizontal timing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace display {

inline constexpr std::size_t kAreaBytes = 65536;
inline constexpr std::size_t kPictureBytes = 64000;
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr std::size_t kDacEntries = 256;
inline constexpr std::size_t kDacBytes = kDacEntries * 3;

// A 64 KiB area addressed by wrapping 16-bit offsets: video memory and the work buffer.
struct Area64k {
  std::array<std::uint8_t, kAreaBytes> bytes{};
  std::uint8_t& operator[](std::uint16_t offset) { return bytes[offset]; }
  std::uint8_t operator[](std::uint16_t offset) const { return bytes[offset]; }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
};
static_assert(sizeof(Area64k) == 65536);

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What a retrace wait hands the host: the picture and colour table the display showed during the
// interval that just ended, and the number of retraces the show waited for before this one.
struct RetraceView {
  std::span<const std::uint8_t, kPictureBytes> picture;
  std::span<const std::uint8_t, kDacBytes> dac;  // 256 x (R, G, B), each 0..63
  std::uint32_t retraceIndex = 0;
};

// The host behind the device: the one place where the show hands over control.
class RetraceHost {
 public:
  virtual ~RetraceHost() = default;
  // A retrace starts. Returns when the show may go on.
  virtual void retraceStarts(const RetraceView& view) = 0;
  // The show has drawn its final picture and begins its closing delay.
  virtual void closingDelayStarts(const RetraceView& view) = 0;
};

class Vga {
 public:
  Area64k ScreenMemory{};

  // Host that observes the retraces; none means a virtual clock that nobody watches.
  void attach(RetraceHost* host) { host_ = host; }

  // The mode switch: clears all of video memory and loads the default colour table.
  void setMode13h();
  // Selects `start` as the DAC write index, then writes the triples in order.
  void setDacEntries(std::uint8_t start, std::span<const Rgb> triples);
  void setDacEntry(std::uint8_t index, Rgb rgb) { setDacEntries(index, std::span(&rgb, 1)); }
  // The two waits on the retrace status.
  void waitNextRetrace();
  void waitRetraceActive();
  // Writes 0 to video memory bytes 0..63999.
  void clearScreen();

  // Tells the host that the closing delay starts, with the picture on screen.
  void announceClosingDelay();

  // Device state, for hosts and tests.
  Rgb dacEntry(std::uint8_t index) const;
  const std::array<std::uint8_t, kDacBytes>& dac() const { return dac_; }
  std::uint32_t retraceCount() const { return retraceCount_; }
  bool inRetrace() const { return inRetrace_; }
  std::uint8_t dacWriteIndex() const { return writeIndex_; }
  // Places the clock inside a retrace pulse (a test's way to reach that state).
  void placeInRetrace() { inRetrace_ = true; }
  RetraceView view() const;

 private:
  void retraceStarts();

  std::array<std::uint8_t, kDacBytes> dac_{};
  std::uint8_t writeIndex_ = 0;
  std::uint32_t retraceCount_ = 0;
  bool inRetrace_ = false;
  RetraceHost* host_ = nullptr;
};

// The adapter's default colour table, loaded by the mode switch.
const std::array<Rgb, kDacEntries>& defaultColourTable();

}  // namespace display
