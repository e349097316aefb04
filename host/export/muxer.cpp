#include "host/export/muxer.hpp"

extern "C" {
#include <libavutil/opt.h>
}

namespace exporter {

void Muxer::ContextDeleter::operator()(AVFormatContext* format) const {
  if (format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
}

Muxer::Muxer(const std::string& path, const VideoPlan& plan)
    : path_(path), plan_(plan), out_(path) {
  writing_ = out_.writingPath() == "-" ? std::string("pipe:1") : out_.writingPath();
  AVFormatContext* format = nullptr;
  const int rc =
      avformat_alloc_output_context2(&format, nullptr, plan.format->muxer, writing_.c_str());
  format_.reset(format);
  if (rc < 0 || !format_) fail(path_, "cannot set up the container", rc);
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
  rc = avio_open(&format_->pb, writing_.c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) fail(path_, "cannot open " + out_.writingPath(), rc);
  Dictionary options;
  for (const FfmpegOption& o : plan_.format->muxerOptions) options.set(o.key, o.value);
  if (format_->pb->seekable)
    for (const FfmpegOption& o : plan_.format->seekableMuxerOptions) options.set(o.key, o.value);
  rc = avformat_write_header(format_.get(), options.get());
  if (rc < 0) fail(path_, "cannot write the file header", rc);
  checkWrites();
}

void Muxer::write(AVPacket& packet) {
  if (packet.duration == 0) packet.duration = 1;
  av_packet_rescale_ts(&packet, plan_.framePeriod(), stream_->time_base);
  packet.stream_index = stream_->index;
  const int rc = av_interleaved_write_frame(format_.get(), &packet);
  if (rc < 0) fail(path_, "writing failed", rc);
  checkWrites();
}

void Muxer::setFinalDelay(std::int64_t frames) {
  const int rc = av_opt_set_q(format_->priv_data, "final_delay",
                              AVRational{int(frames), plan_.framesPerSecond}, 0);
  if (rc < 0) fail(path_, "cannot set the last frame's delay", rc);
}

void Muxer::finish() {
  int rc = av_write_trailer(format_.get());
  if (rc < 0) fail(path_, "cannot complete the file", rc);
  checkWrites();
  rc = avio_closep(&format_->pb);
  if (rc < 0) fail(path_, "cannot complete the file", rc);
  out_.commit();
}

void Muxer::abandon() {
  if (format_ && format_->pb) avio_closep(&format_->pb);
  out_.abandon();
}

void Muxer::checkWrites() {
  if (format_->pb && format_->pb->error < 0) fail(path_, "writing failed", format_->pb->error);
}

}  // namespace exporter
