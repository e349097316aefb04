// The container of a video: one stream, written through a temporary file beside the target that
// is renamed over it only when the file is complete (host::OutputFile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/output_file.hpp"
#include "host/export/ffmpeg.hpp"
#include "host/export/video.hpp"

namespace exporter {

class Muxer {
 public:
  // Opens the temporary file and sets up the container. Throws host::UserError.
  Muxer(const std::string& path, const VideoPlan& plan);
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  // Whether the container wants the stream headers apart from the pictures.
  bool wantsGlobalHeader() const;

  // Adds the stream `encoder` makes and writes the file header.
  void start(const AVCodecContext& encoder);

  // Writes `packet` (timestamps in frame periods; a duration of 0 counts as one), taking its data.
  void write(AVPacket& packet);

  // Animated PNG: how long the last frame stays, set before the trailer writes it.
  void setFinalDelay(std::int64_t frames);

  // Completes the file and renames it over the target. Throws host::UserError.
  void finish();
  // Stops without a file (the temporary is removed).
  void abandon();

 private:
  struct ContextDeleter {
    void operator()(AVFormatContext* format) const;
  };

  void checkWrites();

  std::string path_;
  VideoPlan plan_;
  host::OutputFile out_;
  std::string writing_;
  std::unique_ptr<AVFormatContext, ContextDeleter> format_;
  AVStream* stream_ = nullptr;  // owned by format_
};

}  // namespace exporter
