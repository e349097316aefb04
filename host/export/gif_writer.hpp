// The GIF writer: a GIF89a animation of the show's pictures, written here rather than by FFmpeg
// so that every frame carries its own picture's colour table and its colours are exact; giflib
// lays out the blocks and compresses the pixels (LZW), onto the program's output file.
//
// Each picture is one frame with a local colour table of 256 entries (the DAC's 6-bit values
// expanded as the window does) and the picture's colour indices as its pixels, scaled to 4:3
// with crisp pixels or left at 320x200. A picture that a filter has turned into a colour a pixel
// gets a table of its own colours, exact up to 256 of them; past that, of its 256 most common,
// every other pixel taking the nearest of them. Only the rectangle that differs from the picture
// before is stored (the rest stays, as nothing is disposed); a picture that looks the same as the
// one before makes that frame stay longer. Delays are in hundredths of a second, each frame's the
// rounded time of the next frame less its own, so that rounding never adds up. The animation
// loops.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "display/vga.hpp"
#include "host/common/output_file.hpp"
#include "host/export/video.hpp"
#include "host/present/picture.hpp"

namespace exporter {

class GifWriter {
 public:
  // Opens the target as every output is opened (host::OutputFile: its temporary, or the FIFO,
  // device or descriptor it is) and writes the header. Throws host::UserError, or
  // host::Interrupted when a signal came while it waited for a FIFO's reader or on a full pipe.
  GifWriter(const std::string& path, const VideoPlan& plan);
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  // Without finish(), the temporary file is removed.

  // Shows `picture` for `frames` frame periods.
  void addPicture(const present::Picture& picture, std::uint32_t frames = 1);
  // Writes the last frame and the trailer and completes the target; returns the name written (the
  // target, or the free name taken). Throws host::UserError, or host::Interrupted (as does
  // addPicture).
  std::string finish();
  // Stops without a file (the temporary is removed); returns what that leaves at the target
  // (host::OutputFile::leftBehind()).
  const char* abandon();

 private:
  // The rounded time of frame `frame` in hundredths of a second.
  std::uint32_t hundredthsAt(std::uint64_t frame) const;
  // Writes the frame held back, which stays until frame `until`.
  void writeHeld(std::uint64_t until);
  // Throws what stopped giflib: the output's own error, or giflib's (`rc` GIF_ERROR).
  void check(int rc, const char* what);
  // giflib's output function, which it calls for every block of 255 bytes: the bytes are kept
  // and go onto out_ a frame at a time (flush), in one write rather than hundreds.
  static int put(GifFileType* gif, const GifByteType* bytes, int size);
  void flush();

  struct GifCloser {
    void operator()(GifFileType* gif) const;
  };

  std::string path_;
  VideoPlan plan_;
  host::OutputFile out_;
  std::vector<int> sourceRow_;        // output row -> source row
  std::vector<std::uint32_t> shown_;  // the colour of each source pixel in the last picture
  bool anyShown_ = false;
  present::Palette ownPalette_{};         // a filtered picture's colour table ...
  std::vector<std::uint8_t> ownIndices_;  // ... and its pixels' places in it
  // A frame, its delay known only at the next that differs: its rectangle, pixels and colours.
  bool holding_ = false;
  int heldLeft_ = 0, heldTop_ = 0, heldWidth_ = 0, heldHeight_ = 0;
  std::vector<std::uint8_t> held_;
  present::Palette heldPalette_{};
  std::uint64_t heldFrom_ = 0;  // the frame it starts at
  std::uint64_t nextFrame_ = 0;
  std::vector<std::uint8_t> pending_;            // what giflib wrote since the last flush
  std::exception_ptr writeError_;                // what went wrong inside giflib (out of memory)
  std::unique_ptr<GifFileType, GifCloser> gif_;  // declared last: closed before out_ goes
};

}  // namespace exporter
