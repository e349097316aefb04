#include "host/export/encoder.hpp"

extern "C" {
#include <libavutil/opt.h>
}

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "host/common/output_file.hpp"
#include "host/export/library_messages.hpp"

namespace exporter {
namespace {

// The limits on memory that are set (soft limits below infinity), as ulimit names
// them: "the address-space limit (ulimit -v) of 250000 kB".
std::string resourceLimits() {
  const struct {
    int resource;
    const char* name;
    rlim_t unit;
    const char* unitName;
  } limits[] = {{RLIMIT_AS, "the address-space limit (ulimit -v)", 1024, " kB"},
                {RLIMIT_DATA, "the data limit (ulimit -d)", 1024, " kB"}};
  std::string text;
  for (const auto& l : limits) {
    struct rlimit r {};
    if (::getrlimit(l.resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) continue;
    text += (text.empty() ? "" : ", ") + std::string(l.name) + " of " +
            std::to_string(r.rlim_cur / l.unit) + l.unitName;
  }
  return text;
}

// The processor has the AVX-512 instructions x264 uses (it asks for F, CD, BW, DQ and VL, and
// for the system to keep their registers).
bool hasX264Avx512() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

// The pictures' size, format, frame rate, sample aspect and colour tags, as the plan has them.
void describePictures(const VideoPlan& plan, AVCodecContext& c) {
  const VideoFormat& format = *plan.format;
  c.width = plan.width;
  c.height = plan.height;
  c.pix_fmt = format.pixelFormat;
  c.time_base = plan.framePeriod();
  c.framerate = plan.frameRate();
  // The 320x200 pictures have pixels 5 wide and 6 high; the 4:3 ones have square pixels.
  c.sample_aspect_ratio = plan.scale ? AVRational{1, 1} : format.rawSampleAspect;
  if (format.layout == PictureLayout::yuv420) {
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_BT709;
    c.colorspace = AVCOL_SPC_BT709;
    c.color_range = AVCOL_RANGE_MPEG;
    // Each chroma sample is the mean of the 2x2 output pixels under it: sited at their centre.
    c.chroma_sample_location = AVCHROMA_LOC_CENTER;
  }
}

}  // namespace

void encoderFailed(const std::string& path, const std::string& what, int rc) {
  if (rc != AVERROR_EXTERNAL && rc != AVERROR(ENOMEM) && rc != AVERROR(EAGAIN))
    fail(path, what, rc);
  (void)takeLibraryMessage();  // the library's own line, if any, says no more than this one
  const std::string limits = resourceLimits();
  throw host::UserError("cannot record to " + path + ": " + what +
                        ": the encoder could not get the memory or the threads it needs" +
                        (limits.empty() ? "" : " (within " + limits + ")") +
                        "; record on fewer threads (--threads 1), at a smaller --scale, or with " +
                        (limits.empty() ? "more memory free" : "a higher limit"));
}

CodecContext openEncoder(const std::string& path, const VideoPlan& plan, int threads,
                         int lookaheadThreads, bool globalHeader, bool sliced) {
  const VideoFormat& format = *plan.format;
  const AVCodec* codec = avcodec_find_encoder_by_name(format.encoder);
  if (codec == nullptr)
    throw host::UserError("cannot record to " + path + ": this FFmpeg has no " + format.encoder +
                          " encoder");
  CodecContext encoder(avcodec_alloc_context3(codec));
  if (!encoder) fail(path, "cannot set up the encoder", AVERROR(ENOMEM));
  describePictures(plan, *encoder);
  int threadCount = threads;
  if (format.maxThreads > 0 && (threadCount == 0 || threadCount > format.maxThreads))
    threadCount = format.maxThreads;
  encoder->thread_count = threadCount;
  if (globalHeader) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Dictionary options;
  for (const FfmpegOption& o : format.encoderOptions) options.set(o.key, o.value);
  if (const EncoderParameter& p = format.lookaheadThreads;
      p.list != nullptr && lookaheadThreads > 0)
    options.append(p.list, std::string(p.name) + "=" + std::to_string(lookaheadThreads));
  if (const EncoderParameter& p = format.slicedThreads; p.list != nullptr && sliced)
    options.append(p.list, std::string(p.name) + "=1");
  if (const EncoderParameter& p = format.processorLevel; p.list != nullptr && hasX264Avx512())
    options.append(p.list, std::string(p.name) + "=" + format.processorLevelName);
  const int rc = avcodec_open2(encoder.get(), codec, options.get());
  if (rc < 0)
    encoderFailed(path, std::string("cannot open the ") + format.encoder + " encoder", rc);
  // What the encoder left in the list it did not know: the table names an option this FFmpeg
  // does not have, and the video would not be what it says.
  if (const AVDictionaryEntry* left =
          av_dict_get(*options.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX))
    throw host::UserError("cannot record to " + path + ": the " + format.encoder +
                          " encoder of this FFmpeg has no option \"" + left->key + "\"");
  return encoder;
}

Frame makeFrame(const std::string& path, const AVCodecContext& encoder) {
  // The picture buffer is as much the encoder's need as its own state: short of memory for it,
  // the same remedies apply.
  Frame frame(av_frame_alloc());
  if (!frame) encoderFailed(path, "out of memory", AVERROR(ENOMEM));
  frame->format = encoder.pix_fmt;
  frame->width = encoder.width;
  frame->height = encoder.height;
  frame->sample_aspect_ratio = encoder.sample_aspect_ratio;
  frame->color_primaries = encoder.color_primaries;
  frame->color_trc = encoder.color_trc;
  frame->colorspace = encoder.colorspace;
  frame->color_range = encoder.color_range;
  const int rc = av_frame_get_buffer(frame.get(), 0);
  if (rc < 0) encoderFailed(path, "out of memory", rc);
  return frame;
}

Frame makeFrame(const std::string& path, const VideoPlan& plan) {
  CodecContext described(avcodec_alloc_context3(nullptr));
  if (!described) encoderFailed(path, "out of memory", AVERROR(ENOMEM));
  describePictures(plan, *described);
  return makeFrame(path, *described);
}

void makeWritable(const std::string& path, AVFrame& frame) {
  const int rc = av_frame_make_writable(&frame);
  if (rc < 0) encoderFailed(path, "out of memory", rc);
}

PictureFiller::PictureFiller(const VideoPlan& plan) : plan_(plan) {
  if (plan.format->layout == PictureLayout::yuv420) yuv_.emplace(*plan.scale);
  if (plan.format->layout == PictureLayout::rgb24)
    rgb_.resize(std::size_t(plan.width) * std::size_t(plan.height) * 3);
}

void PictureFiller::fill(const present::Picture& picture, AVFrame& frame) {
  switch (plan_.format->layout) {
    case PictureLayout::yuv420:
      yuv_->convert(picture, frame.data[0], frame.linesize[0], frame.data[1], frame.linesize[1],
                    frame.data[2], frame.linesize[2]);
      return;
    case PictureLayout::rgb0:
      for (int y = 0; y < display::kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame.data[0] + y * frame.linesize[0]);
        for (int x = 0; x < display::kWidth; ++x) row[x] = picture.at(x, y) & 0x00FFFFFFU;
      }
      return;
    case PictureLayout::rgb24: {
      if (plan_.scale)
        scaleToRgb(picture, *plan_.scale, rgb_);
      else
        expandToRgb(picture, rgb_);
      const std::size_t rowBytes = std::size_t(plan_.width) * 3;
      for (int y = 0; y < plan_.height; ++y)
        std::memcpy(frame.data[0] + y * frame.linesize[0], rgb_.data() + y * rowBytes, rowBytes);
      return;
    }
    case PictureLayout::indexed:
      return;  // the GIF writer takes the show's pictures as they are, not through FFmpeg
  }
}

}  // namespace exporter
