// The kinds of video the export writes, in one table: for each, the names it is chosen by, the
// encoder and the container, the pixel format the show's pictures are turned into, and the
// options handed to FFmpeg. Everything else in the export reads the table; nothing switches on
// the kind.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include <array>
#include <span>
#include <string>

namespace exporter {

enum class VideoKind { mp4, mkv, webm, apng };

// How a picture of the show becomes the encoder's picture.
enum class PictureLayout {
  yuv420,  // Y'CbCr 4:2:0 planes from a table of the 256 colours, BT.709 limited range
  rgb0,    // 8-bit RGB in 32-bit words, at 320x200
  rgb24,   // 8-bit RGB, 3 bytes a pixel, at 320x200 or 4:3 at a scale
};

// An option handed to FFmpeg by name, as on the ffmpeg command line.
struct FfmpegOption {
  const char* key;
  const char* value;
};

struct VideoFormat {
  VideoKind kind;
  std::array<const char*, 2> extensions;  // in lower case, with the dot; nullptr: none more
  const char* description;                // in the user's words
  const char* encoder;                    // FFmpeg's encoder name
  const char* muxer;                      // FFmpeg's container name
  AVPixelFormat pixelFormat;
  PictureLayout layout;
  // The picture size: 4:3 at a scale (the default scale when none is given; 0: 320x200 unless a
  // scale is given), or never scaled.
  int defaultScale;
  bool scalable;
  // The sample aspect handed to FFmpeg for the 320x200 pictures (the 4:3 ones have square pixels).
  AVRational rawSampleAspect;
  // Encoded in independent stretches on several threads at once, joined into one stream.
  bool inStretches;
  // Consecutive pictures that look the same become one frame that stays longer.
  bool mergesRepeats;
  int maxThreads;  // 0: as many as it is given
  std::span<const FfmpegOption> encoderOptions;
  std::span<const FfmpegOption> muxerOptions;
  // Options only for a file the container can go back over (not a pipe).
  std::span<const FfmpegOption> seekableMuxerOptions;
};

namespace format_detail {

// H.264 settings of the .mp4 (the benchmark gives the ffmpeg command line the same ones). The
// "stitchable" headers do not depend on the pictures, so that stretches encoded apart join into
// one stream under one set of them.
inline constexpr FfmpegOption kX264[] = {
    {"preset", "veryfast"},
    {"crf", "18"},
    {"profile", "high"},
    {"x264-params", "stitchable=1"},
};
// The index goes first so that players can start before the whole file has arrived; that takes a
// second pass over the file.
inline constexpr FfmpegOption kMp4Seekable[] = {{"movflags", "+faststart+write_colr"}};
// Every picture a key frame, so that a player can seek to any of them.
inline constexpr FfmpegOption kFfv1[] = {
    {"g", "1"}, {"level", "3"}, {"slices", "4"}, {"slicecrc", "1"}};
// libvpx's real-time mode, for speed.
inline constexpr FfmpegOption kVp9[] = {
    {"b", "0"},        {"crf", "24"},   {"deadline", "realtime"},
    {"cpu-used", "8"}, {"row-mt", "1"}, {"tile-columns", "2"},
};
// Twice as fast as the default compression, a tenth larger.
inline constexpr FfmpegOption kApng[] = {{"compression_level", "3"}};
inline constexpr FfmpegOption kPlaysOnce[] = {{"plays", "1"}};

}  // namespace format_detail

inline constexpr std::array<VideoFormat, 4> kVideoFormats{{
    {VideoKind::mp4,
     {".mp4", nullptr},
     "H.264 video",
     "libx264",
     "mp4",
     AV_PIX_FMT_YUV420P,
     PictureLayout::yuv420,
     5,
     true,
     {1, 1},
     true,
     false,
     0,
     format_detail::kX264,
     {},
     format_detail::kMp4Seekable},
    {VideoKind::mkv,
     {".mkv", nullptr},
     "lossless FFV1 video",
     "ffv1",
     "matroska",
     AV_PIX_FMT_0RGB32,
     PictureLayout::rgb0,
     0,
     false,
     {5, 6},
     false,
     false,
     0,
     format_detail::kFfv1,
     {},
     {}},
    {VideoKind::webm,
     {".webm", nullptr},
     "VP9 video",
     "libvpx-vp9",
     "webm",
     AV_PIX_FMT_YUV420P,
     PictureLayout::yuv420,
     5,
     true,
     {1, 1},
     true,
     false,
     0,
     format_detail::kVp9,
     {},
     {}},
    // FFmpeg writes the aspect's numerator as pHYs's pixels per unit across; a pixel 5 wide and
    // 6 high takes 6 per unit across and 5 down, so it is handed over the other way up.
    {VideoKind::apng,
     {".png", ".apng"},
     "animated PNG",
     "apng",
     "apng",
     AV_PIX_FMT_RGB24,
     PictureLayout::rgb24,
     0,
     true,
     {6, 5},
     false,
     true,
     1,
     format_detail::kApng,
     format_detail::kPlaysOnce,
     {}},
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
