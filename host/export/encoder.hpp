// One encoder of the export: opened as the format table and the plan say, the picture buffer it
// takes, the show's pictures turned into that buffer, and the loop that hands it a picture and
// takes out the packets it has ready.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/vga.hpp"
#include "host/export/ffmpeg.hpp"
#include "host/export/picture.hpp"
#include "host/export/video.hpp"
#include "host/present/picture.hpp"

namespace exporter {

// A failure of an encoder (`what`, FFmpeg's code `rc`). An encoder that
// cannot get the memory or the threads it needs (an address-space, data or process limit, a
// machine short of memory) says only "Generic error in an external library" or "Cannot allocate
// memory": the message names that cause, the limit set where there is one, and the remedies
// (fewer threads, a smaller picture, a higher limit). Other failures are said as fail() says them.
[[noreturn]] void encoderFailed(const std::string& path, const std::string& what, int rc);

// An encoder set up for `plan` and opened; `threads` 0 lets it choose (the format may allow fewer),
// `lookaheadThreads` 0 too (ignored where the format has none). `globalHeader`: the container
// wants the stream headers apart from the pictures. `sliced`: the threads each take a slice of
// every picture (where the format can). Throws host::UserError.
CodecContext openEncoder(const std::string& path, const VideoPlan& plan, int threads,
                         int lookaheadThreads, bool globalHeader, bool sliced = false);

// A picture buffer in the encoder's format, size and colour tags. Throws host::UserError.
Frame makeFrame(const std::string& path, const AVCodecContext& encoder);

// The same, for the plan's pictures before any encoder is open.
Frame makeFrame(const std::string& path, const VideoPlan& plan);

// Makes `frame` safe to write into while the encoder may still hold the previous picture.
void makeWritable(const std::string& path, AVFrame& frame);

// Turns pictures of the show into the encoder's pictures, as the plan's layout says.
class PictureFiller {
 public:
  explicit PictureFiller(const VideoPlan& plan);

  // Fills `frame` (made by makeFrame for this plan, writable) with `picture`.
  void fill(const present::Picture& picture, AVFrame& frame);

 private:
  VideoPlan plan_;
  std::optional<Yuv420Converter> yuv_;
  std::vector<std::uint8_t> rgb_;
};

// Hands `frame` to the encoder (nullptr: the end, drain it) and each packet it has ready to
// `take`, which takes the packet's data or leaves it to be released. Throws host::UserError.
template <typename Take>
void encodeFrame(const std::string& path, AVCodecContext& encoder, const AVFrame* frame,
                 AVPacket& packet, Take&& take) {
  int rc = avcodec_send_frame(&encoder, frame);
  if (rc < 0) encoderFailed(path, "encoding failed", rc);
  for (;;) {
    rc = avcodec_receive_packet(&encoder, &packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
    if (rc < 0) encoderFailed(path, "encoding failed", rc);
    take(packet);
    av_packet_unref(&packet);
  }
}

}  // namespace exporter
