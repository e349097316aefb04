// The container of a video: one stream, written through our own I/O context onto the program's
// output file (AvioOutput): into a temporary beside the target that completes it only when the
// file is whole, or straight into the FIFO, device or descriptor the target is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/export/avio_output.hpp"
#include "host/export/ffmpeg.hpp"
#include "host/export/video.hpp"

namespace exporter {

class Muxer {
 public:
  // Opens the target (its temporary) and sets up the container. Throws host::UserError, or
  // host::Interrupted when a signal came while it waited for a FIFO's reader.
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

  // Completes the file and the target; returns the name written (the target, or the free name
  // taken). Throws host::UserError, or host::Interrupted when a signal came while a write waited
  // (as do start() and write()).
  std::string finish();
  // Stops without a file (the temporary is removed); returns what that leaves
  // (host::OutputFile::leftBehind()).
  const char* abandon();

 private:
  struct ContextDeleter {
    void operator()(AVFormatContext* format) const;
  };

  // The container's bit-exact mode, its title and comment, and the chapters.
  void describe();
  void setMetadata(AVDictionary** metadata, const char* key, const std::string& value);

  // A failed write is said in the output's own words (or is the interruption it was).
  [[noreturn]] void failWriting(const std::string& what, int code);
  void checkWrites();

  std::string path_;
  VideoPlan plan_;
  AvioOutput out_;  // owns the I/O context format_ points to: declared first, freed last
  std::unique_ptr<AVFormatContext, ContextDeleter> format_;
  AVStream* stream_ = nullptr;  // owned by format_
};

}  // namespace exporter
