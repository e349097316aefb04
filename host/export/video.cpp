#include "host/export/video.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/common/output_file.hpp"
#include "host/common/rgb.hpp"
#include "host/export/avio_output.hpp"
#include "host/export/library_messages.hpp"
#include "host/export/picture.hpp"
#include "show/run.hpp"

namespace exporter {
namespace {

constexpr AVRational kFrameRate{int{show::kRetracesPerSecond}, 1};
constexpr AVRational kFramePeriod{1, int{show::kRetracesPerSecond}};

// H.264 settings of the .mp4 (the benchmark gives the ffmpeg command line the same ones).
constexpr const char* kX264Preset = "veryfast";
constexpr const char* kX264Crf = "18";

std::string avError(int code) {
  // A limit that was reached is named with its value.
  if (code == AVERROR(EMFILE) || code == AVERROR(EFBIG))
    return host::describeError(AVUNERROR(code));
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

const char* encoderName(VideoKind kind) {
  switch (kind) {
    case VideoKind::mp4:
      return "libx264";
    case VideoKind::mkv:
      return "ffv1";
    case VideoKind::webm:
      return "libvpx-vp9";
    case VideoKind::apng:
      return "apng";
  }
  return "";
}

const char* muxerName(VideoKind kind) {
  switch (kind) {
    case VideoKind::mp4:
      return "mp4";
    case VideoKind::mkv:
      return "matroska";
    case VideoKind::webm:
      return "webm";
    case VideoKind::apng:
      return "apng";
  }
  return "";
}

bool isYuv(VideoKind kind) {
  return kind == VideoKind::mp4 || kind == VideoKind::webm;
}

}  // namespace

std::optional<VideoKind> videoKindFor(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext == ".mp4") return VideoKind::mp4;
  if (ext == ".mkv") return VideoKind::mkv;
  if (ext == ".webm") return VideoKind::webm;
  if (ext == ".png" || ext == ".apng") return VideoKind::apng;
  return std::nullopt;
}

const char* videoKindName(VideoKind kind) {
  switch (kind) {
    case VideoKind::mp4:
      return "H.264 video";
    case VideoKind::mkv:
      return "lossless FFV1 video";
    case VideoKind::webm:
      return "VP9 video";
    case VideoKind::apng:
      return "animated PNG";
  }
  return "";
}

VideoPlan planVideo(const std::string& path, std::optional<int> scale,
                    host::OutputFile::Existing existing) {
  keepLibraryMessages();
  const auto kind = videoKindFor(path);
  if (!kind) {
    const std::string ext = lowerExtension(path);
    throw host::UserError("cannot record to " + path + ": " +
                          (ext.empty() ? std::string("the name has no extension")
                                       : "unknown video type \"" + ext + "\"") +
                          " (use .mp4, .mkv, .webm or .png)");
  }
  if (scale && (*scale < 1 || *scale > 16))
    throw host::UserError("cannot record to " + path + ": scale " + std::to_string(*scale) +
                          " is not from 1 to 16");
  if (*kind == VideoKind::mkv && scale)
    throw host::UserError("cannot record to " + path +
                          ": the lossless .mkv is always 320x200 (leave out --scale)");
  if (avcodec_find_encoder_by_name(encoderName(*kind)) == nullptr)
    throw host::UserError("cannot record to " + path + ": this FFmpeg has no " +
                          encoderName(*kind) + " encoder");
  if (av_guess_format(muxerName(*kind), nullptr, nullptr) == nullptr)
    throw host::UserError("cannot record to " + path + ": this FFmpeg cannot write " +
                          muxerName(*kind) + " files");
  VideoPlan plan;
  plan.kind = *kind;
  if (isYuv(*kind) && !scale) scale = 5;
  plan.scale = scale;
  if (scale) {
    const PictureSize size = aspectSize(*scale);
    plan.width = size.width;
    plan.height = size.height;
  } else {
    plan.width = display::kWidth;
    plan.height = display::kHeight;
  }
  plan.existing = existing;
  // A name the program chose for itself is checked when the file is made: it moves on to a free
  // one.
  if (existing == host::OutputFile::Existing::keep) return plan;
  // The .mp4 is completed by going back into the file (its index, then the index moved to the
  // front); a pipe, a device or a descriptor lets nothing be gone back into.
  if (*kind == VideoKind::mp4 && !host::OutputFile::willBeSeekable(path))
    throw host::UserError("cannot record to " + path +
                          ": an .mp4 must go to a file, since it is completed by going back "
                          "into it; a pipe or a device can take a .mkv or a .webm");
  host::OutputFile::checkWritable(path);
  return plan;
}

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what, int code) {
  const std::string library = takeLibraryMessage();
  throw host::UserError("cannot record to " + path + ": " + what + ": " + avError(code) +
                        (library.empty() ? "" : " (" + library + ")"));
}

// An encoder set up for `plan`; `threads` 0 lets it choose. Throws host::UserError.
AVCodecContext* openEncoder(const std::string& path, const VideoPlan& plan, int threads,
                            bool globalHeader) {
  const AVCodec* codec = avcodec_find_encoder_by_name(encoderName(plan.kind));
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  if (encoder == nullptr) fail(path, "cannot set up the encoder", AVERROR(ENOMEM));
  encoder->width = plan.width;
  encoder->height = plan.height;
  encoder->time_base = kFramePeriod;
  encoder->framerate = kFrameRate;
  encoder->thread_count = threads;
  // The 320x200 pictures have pixels 5 wide and 6 high; the 4:3 ones have square pixels.
  encoder->sample_aspect_ratio = plan.scale ? AVRational{1, 1} : AVRational{5, 6};
  AVDictionary* options = nullptr;
  switch (plan.kind) {
    case VideoKind::mp4:
      encoder->pix_fmt = AV_PIX_FMT_YUV420P;
      av_dict_set(&options, "preset", kX264Preset, 0);
      av_dict_set(&options, "crf", kX264Crf, 0);
      av_dict_set(&options, "profile", "high", 0);
      // Headers that do not depend on the pictures, so that stretches encoded apart join into
      // one stream under one set of them.
      av_dict_set(&options, "x264-params", "stitchable=1", 0);
      break;
    case VideoKind::webm:
      encoder->pix_fmt = AV_PIX_FMT_YUV420P;
      encoder->bit_rate = 0;
      av_dict_set(&options, "crf", "24", 0);
      av_dict_set(&options, "deadline", "realtime", 0);
      av_dict_set(&options, "cpu-used", "8", 0);
      av_dict_set(&options, "row-mt", "1", 0);
      av_dict_set(&options, "tile-columns", "2", 0);
      break;
    case VideoKind::mkv:
      encoder->pix_fmt = AV_PIX_FMT_0RGB32;
      encoder->gop_size = 1;
      av_dict_set(&options, "level", "3", 0);
      av_dict_set(&options, "slices", "4", 0);
      av_dict_set(&options, "slicecrc", "1", 0);
      break;
    case VideoKind::apng:
      encoder->pix_fmt = AV_PIX_FMT_RGB24;
      encoder->thread_count = 1;
      encoder->compression_level = 3;  // twice as fast as the default, a tenth larger
      // FFmpeg writes the aspect's numerator as pHYs's pixels per unit across; a pixel 5 wide
      // and 6 high takes 6 per unit across and 5 down, so it is handed over the other way up.
      if (!plan.scale) encoder->sample_aspect_ratio = AVRational{6, 5};
      break;
  }
  if (isYuv(plan.kind)) {
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_range = AVCOL_RANGE_MPEG;
    // Each chroma sample is the mean of the 2x2 output pixels under it: sited at their centre.
    encoder->chroma_sample_location = AVCHROMA_LOC_CENTER;
  }
  if (globalHeader) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int rc = avcodec_open2(encoder, codec, &options);
  av_dict_free(&options);
  if (rc < 0) {
    avcodec_free_context(&encoder);
    fail(path, std::string("cannot open the ") + encoderName(plan.kind) + " encoder", rc);
  }
  return encoder;
}

// A picture buffer in the encoder's format.
AVFrame* makeFrame(const std::string& path, const AVCodecContext* encoder) {
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) fail(path, "out of memory", AVERROR(ENOMEM));
  frame->format = encoder->pix_fmt;
  frame->width = encoder->width;
  frame->height = encoder->height;
  frame->sample_aspect_ratio = encoder->sample_aspect_ratio;
  frame->color_primaries = encoder->color_primaries;
  frame->color_trc = encoder->color_trc;
  frame->colorspace = encoder->colorspace;
  frame->color_range = encoder->color_range;
  const int rc = av_frame_get_buffer(frame, 0);
  if (rc < 0) {
    av_frame_free(&frame);
    fail(path, "out of memory", rc);
  }
  return frame;
}

void writableFrame(const std::string& path, AVFrame* frame) {
  const int rc = av_frame_make_writable(frame);
  if (rc < 0) fail(path, "out of memory", rc);
}

// The container, written through our own I/O context (AvioOutput): into the temporary beside the
// target, or straight into the FIFO, device or descriptor the target is.
class Muxer {
 public:
  Muxer(const std::string& path, const VideoPlan& plan)
      : path_(path), plan_(plan), out_(path, plan.existing) {
    // The name is where the container can be read back (the .mp4's index goes to the front).
    const int rc = avformat_alloc_output_context2(&format_, nullptr, muxerName(plan.kind),
                                                  out_.writingPath().c_str());
    if (rc < 0 || format_ == nullptr) fail(path_, "cannot set up the container", rc);
  }
  // The format context goes first: out_ owns the I/O context it points to.
  ~Muxer() {
    if (format_) avformat_free_context(format_);
  }
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  bool wantsGlobalHeader() const { return (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0; }

  void start(const AVCodecContext* encoder) {
    stream_ = avformat_new_stream(format_, nullptr);
    if (stream_ == nullptr) fail(path_, "cannot set up the container", AVERROR(ENOMEM));
    stream_->time_base = kFramePeriod;
    stream_->avg_frame_rate = kFrameRate;
    stream_->r_frame_rate = kFrameRate;
    stream_->sample_aspect_ratio = encoder->sample_aspect_ratio;
    int rc = avcodec_parameters_from_context(stream_->codecpar, encoder);
    if (rc < 0) fail(path_, "cannot set up the container", rc);
    format_->pb = out_.context();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // The index goes first so that players can start before the whole file has arrived; that
    // takes a second pass over the file, so only where it can be read back.
    if (plan_.kind == VideoKind::mp4 && out_.seekable())
      av_dict_set(&options, "movflags", "+faststart+write_colr", 0);
    if (plan_.kind == VideoKind::apng) av_dict_set(&options, "plays", "1", 0);
    rc = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (rc < 0) failWriting("cannot write the file header", rc);
    checkWrites();
  }

  // `packet` has timestamps in frame periods.
  void write(AVPacket* packet) {
    if (packet->duration == 0) packet->duration = 1;
    av_packet_rescale_ts(packet, kFramePeriod, stream_->time_base);
    packet->stream_index = stream_->index;
    const int rc = av_interleaved_write_frame(format_, packet);
    if (rc < 0) failWriting("writing failed", rc);
    checkWrites();
  }

  // Animated PNG: how long the last frame stays, set before the trailer writes it.
  void setFinalDelay(std::int64_t frames) {
    const int rc =
        av_opt_set_q(format_->priv_data, "final_delay", AVRational{int(frames), kFrameRate.num}, 0);
    if (rc < 0) fail(path_, "cannot set the last frame's delay", rc);
  }

  // Completes the file; returns the name it was written under.
  std::string finish() {
    const int rc = av_write_trailer(format_);
    if (rc < 0) failWriting("cannot complete the file", rc);
    checkWrites();
    return out_.finish();
  }

  void abandon() { out_.abandon(); }

 private:
  // A failed write is said in the output's own words (or is the interruption it was).
  [[noreturn]] void failWriting(const std::string& what, int code) {
    checkWrites();
    fail(path_, what, code);
  }

  void checkWrites() {
    out_.check();
    if (format_->pb && format_->pb->error < 0) fail(path_, "writing failed", format_->pb->error);
  }

  std::string path_;
  VideoPlan plan_;
  AvioOutput out_;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
};

// Fills `frame` with `view` as the plan's pictures look.
void fillFrame(const VideoPlan& plan, const Yuv420Converter* yuv, const display::RetraceView& view,
               std::span<const std::uint8_t> rgb, AVFrame* frame) {
  switch (plan.kind) {
    case VideoKind::mp4:
    case VideoKind::webm:
      yuv->convert(view, frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                   frame->data[2], frame->linesize[2]);
      break;
    case VideoKind::mkv: {
      const auto colours = host::dacToArgb(view.dac);
      for (int y = 0; y < display::kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame->data[0] + y * frame->linesize[0]);
        const std::uint8_t* in = view.picture.data() + y * display::kWidth;
        for (int x = 0; x < display::kWidth; ++x) row[x] = colours[in[x]] & 0x00FFFFFFU;
      }
      break;
    }
    case VideoKind::apng: {
      const std::size_t rowBytes = std::size_t(plan.width) * 3;
      for (int y = 0; y < plan.height; ++y)
        std::memcpy(frame->data[0] + y * frame->linesize[0], rgb.data() + y * rowBytes, rowBytes);
      break;
    }
  }
}

}  // namespace

struct VideoWriter::State {
  VideoPlan plan;
  std::string path;
  Muxer muxer;
  AVCodecContext* encoder = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVPacket* held = nullptr;  // animated PNG: a packet waits for the next to know its delay
  bool finished = false;
  std::int64_t nextPts = 0;
  std::optional<Yuv420Converter> yuv;
  std::vector<std::uint8_t> rgb;          // animated PNG: this picture
  std::vector<std::uint8_t> previousRgb;  // animated PNG: the last picture sent
  bool anySent = false;

  State(const std::string& p, const VideoPlan& pl) : plan(pl), path(p), muxer(p, pl) {
    encoder = openEncoder(path, plan, 0, muxer.wantsGlobalHeader());
    muxer.start(encoder);
    frame = makeFrame(path, encoder);
    packet = av_packet_alloc();
    held = av_packet_alloc();
    if (!packet || !held) fail(path, "out of memory", AVERROR(ENOMEM));
    if (isYuv(plan.kind)) yuv.emplace(*plan.scale);
  }

  ~State() {
    if (frame) av_frame_free(&frame);
    if (packet) av_packet_free(&packet);
    if (held) av_packet_free(&held);
    if (encoder) avcodec_free_context(&encoder);
  }

  void send(AVFrame* f) {
    int rc = avcodec_send_frame(encoder, f);
    if (rc < 0) fail(path, "encoding failed", rc);
    for (;;) {
      rc = avcodec_receive_packet(encoder, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
      if (rc < 0) fail(path, "encoding failed", rc);
      if (plan.kind == VideoKind::apng) {
        // A frame's delay is the time to the next picture that differs: known only now.
        if (held->size > 0) {
          held->duration = packet->pts - held->pts;
          muxer.write(held);
        }
        av_packet_unref(held);
        av_packet_move_ref(held, packet);
        continue;
      }
      muxer.write(packet);
    }
  }
};

VideoWriter::VideoWriter(const std::string& path, const VideoPlan& plan)
    : state_(std::make_unique<State>(path, plan)) {}

VideoWriter::~VideoWriter() {
  if (state_ && !state_->finished) abandon();
}

void VideoWriter::addPicture(const display::RetraceView& view, std::uint32_t frames) {
  State& s = *state_;
  if (frames == 0) return;
  if (s.plan.kind == VideoKind::apng) {
    s.rgb.resize(std::size_t(s.plan.width) * std::size_t(s.plan.height) * 3);
    if (s.plan.scale)
      scaleToRgb(view, *s.plan.scale, s.rgb);
    else
      expandToRgb(view, s.rgb);
    if (s.anySent && s.rgb == s.previousRgb) {
      s.nextPts += frames;  // the same picture: the last frame just stays longer
      return;
    }
    writableFrame(s.path, s.frame);
    fillFrame(s.plan, nullptr, view, s.rgb, s.frame);
    s.frame->pts = s.nextPts;
    s.send(s.frame);
    s.previousRgb.swap(s.rgb);
    s.anySent = true;
    s.nextPts += frames;
    return;
  }
  writableFrame(s.path, s.frame);
  fillFrame(s.plan, s.yuv ? &*s.yuv : nullptr, view, {}, s.frame);
  for (std::uint32_t k = 0; k < frames; ++k) {
    if (k > 0) writableFrame(s.path, s.frame);
    s.frame->pts = s.nextPts++;
    s.send(s.frame);
  }
}

std::string VideoWriter::finish() {
  State& s = *state_;
  s.send(nullptr);
  if (s.plan.kind == VideoKind::apng && s.held->size > 0) {
    s.held->duration = s.nextPts - s.held->pts;
    s.muxer.setFinalDelay(s.held->duration);
    s.muxer.write(s.held);
  }
  std::string written = s.muxer.finish();
  s.finished = true;
  return written;
}

void VideoWriter::abandon() {
  state_->muxer.abandon();
  state_->finished = true;
}

namespace {

// The .mp4 and .webm are encoded in stretches of about this many frames (roughly x264's own key
// frame interval), handed out to a few threads, so that a thread that finishes an easy stretch
// takes the next one while another still works on a hard one.
constexpr std::uint32_t kStretchFrames = 256;

unsigned machineCores() {
  return std::max(1U, std::thread::hardware_concurrency());
}

// One stretch of the video: frames [first, end) encoded on their own, packets kept in memory.
struct Stretch {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  std::vector<AVPacket*> packets;
  std::atomic<std::uint32_t> done{0};

  ~Stretch() {
    for (AVPacket* p : packets) av_packet_free(&p);
  }
};

struct StretchJob {
  const std::string& path;
  const VideoPlan& plan;
  const assets::DataFiles& files;
  const std::vector<std::uint8_t>& headers;  // the stream headers every stretch must share
  bool globalHeader;
  int threadsEach;
  std::vector<std::unique_ptr<Stretch>>& stretches;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex errorLock;
  std::string error;
};

// Encodes one stretch with its own encoder and its own run of the show, up to its last frame.
void encodeStretch(StretchJob& job, Stretch& stretch) {
  const std::string& path = job.path;
  AVCodecContext* encoder = openEncoder(path, job.plan, job.threadsEach, job.globalHeader);
  AVFrame* frame = nullptr;
  AVPacket* packet = av_packet_alloc();
  try {
    if (std::size_t(encoder->extradata_size) != job.headers.size() ||
        !std::equal(job.headers.begin(), job.headers.end(), encoder->extradata))
      throw host::UserError("cannot record to " + path +
                            ": the encoder gave different stream headers to parts of the "
                            "show, which then cannot be joined");
    if (packet == nullptr) fail(path, "out of memory", AVERROR(ENOMEM));
    frame = makeFrame(path, encoder);
    const Yuv420Converter yuv(*job.plan.scale);
    auto send = [&](AVFrame* f) {
      int rc = avcodec_send_frame(encoder, f);
      if (rc < 0) fail(path, "encoding failed", rc);
      for (;;) {
        rc = avcodec_receive_packet(encoder, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        if (rc < 0) fail(path, "encoding failed", rc);
        AVPacket* kept = av_packet_clone(packet);
        av_packet_unref(packet);
        if (kept == nullptr) fail(path, "out of memory", AVERROR(ENOMEM));
        stretch.packets.push_back(kept);
      }
    };
    std::uint32_t record = 0;
    show::runVirtualShow(job.files, [&](const display::RetraceView& view, bool final) {
      if (job.stop.load() || host::interruptRequested()) throw show::StopShow{};
      // Record r is frame r; the final record is every frame from there to the end.
      const std::uint32_t from = record;
      const std::uint32_t to = final ? kVideoFrames : record + 1;
      ++record;
      const std::uint32_t a = std::max(from, stretch.first);
      const std::uint32_t b = std::min(to, stretch.end);
      if (a < b) {
        writableFrame(path, frame);
        fillFrame(job.plan, &yuv, view, {}, frame);
        for (std::uint32_t f = a; f < b; ++f) {
          if (f > a) writableFrame(path, frame);
          frame->pts = f;  // each encoder opens its stretch with a key frame
          send(frame);
          stretch.done.store(f + 1 - stretch.first);
        }
      }
      if (to >= stretch.end) throw show::StopShow{};
    });
    if (!job.stop.load() && !host::interruptRequested()) send(nullptr);
  } catch (const std::exception& e) {
    const std::lock_guard lock(job.errorLock);
    if (job.error.empty()) job.error = e.what();
    job.stop.store(true);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&encoder);
}

void stretchWorker(StretchJob& job) {
  for (;;) {
    const std::size_t i = job.next.fetch_add(1);
    if (i >= job.stretches.size() || job.stop.load()) return;
    try {
      encodeStretch(job, *job.stretches[i]);
    } catch (const std::exception& e) {  // the encoder could not be opened
      const std::lock_guard lock(job.errorLock);
      if (job.error.empty()) job.error = e.what();
      job.stop.store(true);
    }
  }
}

std::optional<std::string> renderInStretches(const std::string& path, const VideoPlan& plan,
                                             const assets::DataFiles& files,
                                             const std::function<void(std::uint32_t)>& progress) {
  Muxer muxer(path, plan);
  const int workers = stretchThreads(plan);
  // One encoder keeps only about four threads busy on one stream of these pictures.
  const int threadsEach = int(std::max(4U, machineCores() * 2 / unsigned(workers)));
  // The stream headers, from an encoder set up as every stretch's will be.
  std::vector<std::uint8_t> headers;
  {
    AVCodecContext* probe = openEncoder(path, plan, threadsEach, muxer.wantsGlobalHeader());
    headers.assign(probe->extradata, probe->extradata + std::max(0, probe->extradata_size));
    try {
      muxer.start(probe);
    } catch (...) {
      avcodec_free_context(&probe);
      throw;
    }
    avcodec_free_context(&probe);
  }

  std::vector<std::unique_ptr<Stretch>> stretches;
  const std::uint32_t count = (kVideoFrames + kStretchFrames - 1) / kStretchFrames;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto s = std::make_unique<Stretch>();
    s->first = std::uint32_t(std::uint64_t{kVideoFrames} * i / count);
    s->end = std::uint32_t(std::uint64_t{kVideoFrames} * (i + 1) / count);
    stretches.push_back(std::move(s));
  }
  StretchJob job{path, plan,    files, headers, muxer.wantsGlobalHeader(), threadsEach, stretches,
                 {0},  {false}, {},    {}};
  std::vector<std::thread> threads;
  // The stretches are handed out from one queue, so fewer threads than planned still encode them
  // all; a thread that cannot be started (the system's limit on threads is reached) only means
  // fewer. With none at all there is nothing to do the work.
  for (int i = 0; i < workers; ++i) {
    try {
      threads.emplace_back(stretchWorker, std::ref(job));
    } catch (const std::system_error& e) {
      if (threads.empty())
        throw host::UserError("cannot record to " + path +
                              ": cannot start a thread to encode on: " + e.code().message());
      break;
    }
  }
  auto framesDone = [&] {
    std::uint32_t sum = 0;
    for (const auto& s : stretches) sum += s->done.load();
    return sum;
  };
  while (framesDone() < kVideoFrames && !job.stop.load() && !host::interruptRequested()) {
    progress(framesDone());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (auto& t : threads) t.join();
  progress(framesDone());
  if (host::interruptRequested()) {
    muxer.abandon();
    return std::nullopt;
  }
  if (!job.error.empty()) throw host::UserError(job.error);

  // The stretches in order: frames are numbered through the whole show, and since each encoder
  // delays its decode times by the same few frames, they rise from one stretch to the next.
  std::int64_t lastDts = INT64_MIN;
  for (auto& s : stretches) {
    for (AVPacket*& p : s->packets) {
      if (p->dts <= lastDts)
        throw host::UserError("cannot record to " + path +
                              ": the parts of the show do not join in decode order");
      lastDts = p->dts;
      muxer.write(p);
      av_packet_free(&p);
    }
    s->packets.clear();
  }
  return muxer.finish();
}

}  // namespace

int stretchThreads(const VideoPlan& plan) {
  // Each encoder holds a few dozen pictures; large pictures get fewer encoders at once.
  const int scale = plan.scale.value_or(1);
  const unsigned bySize = std::max(1U, 200U / unsigned(scale * scale));
  return int(std::clamp(machineCores() / 2U, 1U, std::min(8U, bySize)));
}

std::optional<std::string> renderShowVideo(const std::string& path, const VideoPlan& plan,
                                           const assets::DataFiles& files,
                                           const std::function<void(std::uint32_t)>& progress) {
  if (plan.kind == VideoKind::mp4 || plan.kind == VideoKind::webm)
    return renderInStretches(path, plan, files, progress);
  VideoWriter writer(path, plan);
  bool interrupted = false;
  std::uint32_t done = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool final) {
    if (host::interruptRequested()) {
      interrupted = true;
      throw show::StopShow{};
    }
    const std::uint32_t frames = final ? kVideoFrames - done : 1;
    writer.addPicture(view, frames);
    done += frames;
    progress(done);
  });
  if (interrupted) {
    writer.abandon();
    return std::nullopt;
  }
  return writer.finish();
}

}  // namespace exporter
