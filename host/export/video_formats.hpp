// The kinds of video the export writes, in one table: for each, the names it is chosen by, the
// encoder and the container, the pixel format the show's pictures are turned into, what writes
// it, its sizes and frame rates, and the options handed to FFmpeg. Everything else in the export
// reads the table; nothing switches on the kind.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace exporter {

enum class VideoKind { mp4, mkv, webm, apng, gif };

// How a picture of the show becomes the encoder's picture.
enum class PictureLayout {
  yuv420,   // Y'CbCr 4:2:0 planes from a table of the 256 colours, BT.709 limited range
  rgb0,     // 8-bit RGB in 32-bit words, at 320x200
  rgb24,    // 8-bit RGB, 3 bytes a pixel, at 320x200 or 4:3 at a scale
  indexed,  // the colour indices with the picture's colour table as the palette
};

// What writes the file.
enum class VideoWriter {
  stretches,  // encoded in independent stretches on several threads at once, joined in order
  onePass,    // one FFmpeg encoder, one picture after another
  gif,        // the GIF writer of this program (gif_writer.hpp)
};

// An option handed to FFmpeg by name, as on the ffmpeg command line.
struct FfmpegOption {
  const char* key;
  const char* value;
};

// A parameter of the encoder's own that FFmpeg passes on in a list (`list`, "name=value" joined
// with ':'), for what FFmpeg has no option of its own.
struct EncoderParameter {
  const char* list = nullptr;  // nullptr: the encoder has no such parameter
  const char* name = nullptr;
};

struct VideoFormat {
  VideoKind kind = VideoKind::mp4;
  std::array<const char*, 2> extensions{};  // in lower case, with the dot; nullptr: none more
  const char* description = "";             // in the user's words
  const char* encoder = nullptr;            // FFmpeg's encoder name (nullptr: not FFmpeg's)
  const char* muxer = nullptr;              // FFmpeg's container name
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  PictureLayout layout = PictureLayout::rgb24;
  VideoWriter writer = VideoWriter::onePass;
  // The picture size: 4:3 at `defaultScale` unless --scale says otherwise, or 320x200 with --raw
  // where `rawAllowed`; a format that is not `scalable` is always 320x200.
  int defaultScale = 0;
  bool scalable = false;
  bool rawAllowed = false;
  // The sample aspect handed to FFmpeg for the 320x200 pictures (the 4:3 ones have square
  // pixels); 0/1 writes none.
  AVRational rawSampleAspect{0, 1};
  // FFmpeg's PNG encoder writes pHYs even for pictures without a sample aspect (as 0 across to 1
  // down, which the PNG rules do not allow): take it out of the headers then.
  bool dropsEmptyPhys = false;
  // Consecutive pictures that look the same become one frame that stays longer.
  bool mergesRepeats = false;
  int maxThreads = 0;  // 0: as many as it is given
  // The threads the encoder looks ahead on (to choose frame types and share out the bits), apart
  // from those that encode the pictures. They hold no pictures of their own, so the threads an
  // encoder's memory does not allow to encode can look ahead instead.
  EncoderParameter lookaheadThreads{};
  // Where the encoder can instead split each picture into slices, one a thread (x264's
  // sliced-threads): only one picture is in work at a time, so its threads add no memory; for
  // pictures so large that two encoders of two threads of their own do not fit in
  // kEncoderMemoryBytes, at the cost of slices that compress a little less well.
  EncoderParameter slicedThreads{};
  // On a processor with AVX-512, the instruction sets the encoder may use are held to
  // `processorLevelName` (x264's "asm", in its own names; "AVX2" takes in those below it). x264's
  // AVX-512 code reads memory it has not written: the same pictures then come out as different
  // bytes from run to run, depending on what that memory held before (with MALLOC_PERTURB_ set
  // every run differed, with slices or frame threads or one thread), while on AVX2 every run
  // gives the same bytes. A processor without AVX-512 uses what x264 finds on it.
  EncoderParameter processorLevel{};
  const char* processorLevelName = nullptr;
  // Stretches: the memory one encoder holds, by output pixel, and how much more each of its
  // threads adds (measured with this program at 1600x1200), so that the encoders at work at once
  // fit in kEncoderMemoryBytes.
  int encoderBytesPerPixel = 0;
  int threadBytesPerPixel = 0;
  int slicedBytesPerPixel = 0;  // an encoder on sliced threads, on any number of them
  // Past this size (0: none) the finished file gets a warning that it suits few places.
  std::uint64_t warningBytes = 0;
  int defaultFramesPerSecond = 70;
  int maxFramesPerSecond = 70;
  // The container carries chapters (host/export/chapters.hpp).
  bool hasChapters = false;
  std::span<const FfmpegOption> encoderOptions{};
  std::span<const FfmpegOption> muxerOptions{};
  // Options only for a file the container can go back over (not a pipe).
  std::span<const FfmpegOption> seekableMuxerOptions{};
  // The container is completed by going back into what it wrote (the .mp4's index, the animated
  // PNG's frame count), so it must go to a file: a pipe, a device or a descriptor is refused
  // before any work.
  bool needsSeekableOutput = false;
};

// What the encoders of a video may hold at once: with the program itself (about 45 MB) and the
// packets that wait to be joined, the export stays within 512 MB.
inline constexpr std::uint64_t kEncoderMemoryBytes = 440'000'000;

namespace format_detail {

// H.264 settings of the .mp4 (the benchmark gives the ffmpeg command line the same ones). The
// "stitchable" headers do not depend on the pictures, so that stretches encoded apart join into
// one stream under one set of them. Looking 5 frames ahead rather than veryfast's 10 keeps 5
// fewer pictures in each encoder (32 MB at 1600x1200): the file is 6% smaller, 0.3 dB lower in
// PSNR (57.6 against 57.9 dB on average over the frames).
inline constexpr FfmpegOption kX264[] = {
    {"preset", "veryfast"},          {"crf", "18"}, {"profile", "high"}, {"rc-lookahead", "5"},
    {"x264-params", "stitchable=1"},
};
// The index goes first so that players can start before the whole file has arrived; that takes a
// second pass over the file.
inline constexpr FfmpegOption kMp4Seekable[] = {{"movflags", "+faststart+write_colr"}};
// Every picture a key frame, so that a player can seek to any of them.
inline constexpr FfmpegOption kFfv1[] = {
    {"g", "1"}, {"level", "3"}, {"slices", "4"}, {"slicecrc", "1"}};
// libvpx's real-time mode, for speed. That mode never holds pictures back to look ahead at, but
// the encoder still sets aside room for as many as "lag-in-frames" says (25 unless told, 100 MB
// at 1600x1200): none are asked for, and the pictures are the same.
inline constexpr FfmpegOption kVp9[] = {
    {"b", "0"},      {"crf", "24"},         {"deadline", "realtime"}, {"cpu-used", "8"},
    {"row-mt", "1"}, {"tile-columns", "2"}, {"lag-in-frames", "0"},
};
// Twice as fast as the default compression, a tenth larger.
inline constexpr FfmpegOption kApng[] = {{"compression_level", "3"}};
inline constexpr FfmpegOption kPlaysOnce[] = {{"plays", "1"}};

}  // namespace format_detail

inline constexpr std::array<VideoFormat, 5> kVideoFormats{{
    {.kind = VideoKind::mp4,
     .extensions = {".mp4", nullptr},
     .description = "H.264 video",
     .encoder = "libx264",
     .muxer = "mp4",
     .pixelFormat = AV_PIX_FMT_YUV420P,
     .layout = PictureLayout::yuv420,
     .writer = VideoWriter::stretches,
     .defaultScale = 5,
     .scalable = true,
     .lookaheadThreads = {"x264-params", "lookahead-threads"},
     .slicedThreads = {"x264-params", "sliced-threads"},
     .processorLevel = {"x264-params", "asm"},
     .processorLevelName = "AVX2",
     .encoderBytesPerPixel = 67,  // 128 MB at 1600x1200: the pictures looked ahead at
     .threadBytesPerPixel = 10,   // 19 MB: a picture in work, with its reconstruction
     .slicedBytesPerPixel = 64,   // 123 MB at 1600x1200, 398 MB at 2880x2160
     .hasChapters = true,
     .encoderOptions = format_detail::kX264,
     .seekableMuxerOptions = format_detail::kMp4Seekable,
     .needsSeekableOutput = true},
    {.kind = VideoKind::mkv,
     .extensions = {".mkv", nullptr},
     .description = "lossless FFV1 video",
     .encoder = "ffv1",
     .muxer = "matroska",
     .pixelFormat = AV_PIX_FMT_0RGB32,
     .layout = PictureLayout::rgb0,
     .rawSampleAspect = {5, 6},
     .hasChapters = true,
     .encoderOptions = format_detail::kFfv1},
    {.kind = VideoKind::webm,
     .extensions = {".webm", nullptr},
     .description = "VP9 video",
     .encoder = "libvpx-vp9",
     .muxer = "webm",
     .pixelFormat = AV_PIX_FMT_YUV420P,
     .layout = PictureLayout::yuv420,
     .writer = VideoWriter::stretches,
     .defaultScale = 5,
     .scalable = true,
     .encoderBytesPerPixel = 83,  // 160 MB at 1600x1200
     .threadBytesPerPixel = 4,    // 8 MB
     .hasChapters = true,
     .encoderOptions = format_detail::kVp9},
    // Browsers ignore pHYs, and FFmpeg reads and writes its two numbers the other way round from
    // the PNG rules (it takes pixels per unit across as the aspect's numerator), so the 320x200
    // pictures carry none: no reader would show them right by it.
    {.kind = VideoKind::apng,
     .extensions = {".png", ".apng"},
     .description = "animated PNG",
     .encoder = "apng",
     .muxer = "apng",
     .pixelFormat = AV_PIX_FMT_RGB24,
     .layout = PictureLayout::rgb24,
     .defaultScale = 2,
     .scalable = true,
     .rawAllowed = true,
     .dropsEmptyPhys = true,
     .mergesRepeats = true,
     .maxThreads = 1,
     .encoderOptions = format_detail::kApng,
     .muxerOptions = format_detail::kPlaysOnce,
     // Without going back, the frame count at the front keeps FFmpeg's placeholder (2^32 - 1),
     // which readers that check it take for a still picture.
     .needsSeekableOutput = true},
    // GIF delays are in hundredths of a second, and browsers slow down any shorter than two.
    {.kind = VideoKind::gif,
     .extensions = {".gif", nullptr},
     .description = "GIF",
     .pixelFormat = AV_PIX_FMT_PAL8,
     .layout = PictureLayout::indexed,
     .writer = VideoWriter::gif,
     .defaultScale = 2,
     .scalable = true,
     .rawAllowed = true,
     .mergesRepeats = true,
     .maxThreads = 1,
     .warningBytes = 20'000'000,  // most chat sites and forums take at most 8 to 20 MB
     .defaultFramesPerSecond = 50,
     .maxFramesPerSecond = 50},
}};

// The rows are in the order of the kinds, so that a kind finds its row at once.
static_assert([] {
  for (std::size_t i = 0; i < kVideoFormats.size(); ++i)
    if (kVideoFormats[i].kind != static_cast<VideoKind>(i)) return false;
  return true;
}());

const VideoFormat& videoFormat(VideoKind kind);

// The format for a file name (by its extension, in any case), or nullptr when it has none of them.
const VideoFormat* videoFormatFor(const std::string& path);

// ".mp4, .mkv, .webm or .png": the extensions to choose from, for messages.
std::string videoExtensionList();

}  // namespace exporter
