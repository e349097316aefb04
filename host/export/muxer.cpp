#include "host/export/muxer.hpp"

extern "C" {
#include <libavutil/opt.h>
}

namespace exporter {

// The I/O context is the AvioOutput's, not the format context's.
void Muxer::ContextDeleter::operator()(AVFormatContext* format) const {
  avformat_free_context(format);
}

Muxer::Muxer(const std::string& path, const VideoPlan& plan)
    : path_(path), plan_(plan), out_(path, plan.existing) {
  // The name is only a name to FFmpeg: what it writes, and reads back (the .mp4's index goes to
  // the front), goes through our own contexts on the output (AvioOutput::attach).
  AVFormatContext* format = nullptr;
  const int rc =
      avformat_alloc_output_context2(&format, nullptr, plan.format->muxer, path_.c_str());
  format_.reset(format);
  if (rc < 0 || !format_) fail(path_, "cannot set up the container", rc);
  out_.attach(*format_);
}

bool Muxer::wantsGlobalHeader() const {
  return (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

void Muxer::start(const AVCodecContext& encoder) {
  stream_ = avformat_new_stream(format_.get(), nullptr);
  if (stream_ == nullptr) fail(path_, "cannot set up the container", AVERROR(ENOMEM));
  stream_->time_base = plan_.framePeriod();
  stream_->avg_frame_rate = plan_.frameRate();
  stream_->r_frame_rate = plan_.frameRate();
  stream_->sample_aspect_ratio = encoder.sample_aspect_ratio;
  int rc = avcodec_parameters_from_context(stream_->codecpar, &encoder);
  if (rc < 0) fail(path_, "cannot set up the container", rc);
  format_->pb = out_.context();
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  Dictionary options;
  for (const FfmpegOption& o : plan_.format->muxerOptions) options.set(o.key, o.value);
  if (out_.seekable())
    for (const FfmpegOption& o : plan_.format->seekableMuxerOptions) options.set(o.key, o.value);
  rc = avformat_write_header(format_.get(), options.get());
  if (rc < 0) failWriting("cannot write the file header", rc);
  checkWrites();
}

void Muxer::write(AVPacket& packet) {
  if (packet.duration == 0) packet.duration = 1;
  av_packet_rescale_ts(&packet, plan_.framePeriod(), stream_->time_base);
  packet.stream_index = stream_->index;
  const int rc = av_interleaved_write_frame(format_.get(), &packet);
  if (rc < 0) failWriting("writing failed", rc);
  checkWrites();
}

void Muxer::setFinalDelay(std::int64_t frames) {
  const int rc = av_opt_set_q(format_->priv_data, "final_delay",
                              AVRational{int(frames), plan_.framesPerSecond}, 0);
  if (rc < 0) fail(path_, "cannot set the last frame's delay", rc);
}

std::string Muxer::finish() {
  const int rc = av_write_trailer(format_.get());
  if (rc < 0) failWriting("cannot complete the file", rc);
  checkWrites();
  return out_.finish();
}

const char* Muxer::abandon() {
  return out_.abandon();
}

void Muxer::failWriting(const std::string& what, int code) {
  checkWrites();
  fail(path_, what, code);
}

void Muxer::checkWrites() {
  out_.check();
  if (format_->pb && format_->pb->error < 0) fail(path_, "writing failed", format_->pb->error);
}

}  // namespace exporter
