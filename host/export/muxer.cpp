#include "host/export/muxer.hpp"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "host/common/version.hpp"
#include "host/export/chapters.hpp"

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
  describe();
  Dictionary options;
  for (const FfmpegOption& o : plan_.format->muxerOptions) options.set(o.key, o.value);
  if (out_.seekable())
    for (const FfmpegOption& o : plan_.format->seekableMuxerOptions) options.set(o.key, o.value);
  rc = avformat_write_header(format_.get(), options.get());
  if (rc < 0) failWriting("cannot write the file header", rc);
  checkWrites();
}

// The same command and build give the same file: FFmpeg's bit-exact mode takes the random
// Matroska IDs (segment and track UIDs) and its version numbers out, and no creation date is
// given. The title, a comment naming the program, and the chapters where the container has them.
void Muxer::describe() {
  format_->flags |= AVFMT_FLAG_BITEXACT;
  setMetadata(&format_->metadata, "title", "intro");
  setMetadata(&format_->metadata, "comment",
              "The self-running demo intro of seven scenes, recorded by " + host::programVersion());
  if (!plan_.format->hasChapters) return;
  const std::vector<Chapter> chapters = videoChapters(plan_.schedule);
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    auto* grown = static_cast<AVChapter**>(
        av_realloc_array(format_->chapters, format_->nb_chapters + 1, sizeof(AVChapter*)));
    if (grown == nullptr) fail(path_, "out of memory", AVERROR(ENOMEM));
    format_->chapters = grown;
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (chapter == nullptr) fail(path_, "out of memory", AVERROR(ENOMEM));
    format_->chapters[format_->nb_chapters++] = chapter;  // freed with the context from here on
    chapter->id = std::int64_t(i) + 1;
    chapter->time_base = plan_.framePeriod();
    chapter->start = chapters[i].frames.first;
    chapter->end = chapters[i].frames.end;
    setMetadata(&chapter->metadata, "title", std::string(chapters[i].title));
  }
}

void Muxer::setMetadata(AVDictionary** metadata, const char* key, const std::string& value) {
  const int rc = av_dict_set(metadata, key, value.c_str(), 0);
  if (rc < 0) fail(path_, "out of memory", rc);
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
