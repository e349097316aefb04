// The single-pass writer: one encoder and the container, fed one picture of the show at a time,
// for the formats that are not encoded in stretches (the lossless video, the animated PNG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/export/encoder.hpp"
#include "host/export/muxer.hpp"
#include "host/export/video.hpp"
#include "host/present/picture.hpp"

namespace exporter {

class SinglePassWriter {
 public:
  // Opens the target (its temporary), the encoder and the container. `threads` 0 lets the encoder
  // choose. Throws host::UserError, or host::Interrupted when a signal came while it waited for a
  // FIFO's reader.
  SinglePassWriter(const std::string& path, const VideoPlan& plan, int threads);
  SinglePassWriter(const SinglePassWriter&) = delete;
  SinglePassWriter& operator=(const SinglePassWriter&) = delete;
  // Without finish(), the temporary file is removed.

  // Shows `picture` for `frames` frame periods.
  void addPicture(const present::Picture& picture, std::uint32_t frames = 1);
  // Drains the encoder and completes the file and the target; returns the name written. Throws
  // host::UserError, or host::Interrupted when a signal came while a write waited (as does
  // addPicture).
  std::string finish();
  // Stops without a file (the temporary is removed); returns what that leaves at the target
  // (host::OutputFile::leftBehind()).
  const char* abandon();

 private:
  void send(const AVFrame* frame);
  // Formats that merge repeated pictures: whether `frame` looks as the last picture sent did.
  bool sameAsLastSent(const AVFrame& frame) const;
  void keepAsLastSent(const AVFrame& frame);

  std::string path_;
  VideoPlan plan_;
  Muxer muxer_;
  CodecContext encoder_;
  Frame frame_;
  Packet packet_;
  Packet held_;  // merged repeats: a packet waits for the next to know how long it stays
  PictureFiller filler_;
  std::int64_t nextPts_ = 0;
  bool anySent_ = false;
  std::vector<std::uint8_t> lastSent_;  // merged repeats: the rows of the last picture sent
};

}  // namespace exporter
