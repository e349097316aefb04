// The export's libraries for intro --version: FFmpeg's as built (their headers' numbers) and as
// loaded (each library's own version function), and libpng's likewise.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}
#include <png.h>

#include "host/export/export.hpp"

namespace exporter {
namespace {

std::string ffmpegText(unsigned major, unsigned minor, unsigned micro) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

std::string ffmpegText(unsigned packed) {
  return ffmpegText(AV_VERSION_MAJOR(packed), AV_VERSION_MINOR(packed), AV_VERSION_MICRO(packed));
}

}  // namespace

host::LibraryVersion libavcodecVersion() {
  return {"libavcodec",
          ffmpegText(LIBAVCODEC_VERSION_MAJOR, LIBAVCODEC_VERSION_MINOR, LIBAVCODEC_VERSION_MICRO),
          ffmpegText(avcodec_version())};
}

host::LibraryVersion libavformatVersion() {
  return {
      "libavformat",
      ffmpegText(LIBAVFORMAT_VERSION_MAJOR, LIBAVFORMAT_VERSION_MINOR, LIBAVFORMAT_VERSION_MICRO),
      ffmpegText(avformat_version())};
}

host::LibraryVersion libavutilVersion() {
  return {"libavutil",
          ffmpegText(LIBAVUTIL_VERSION_MAJOR, LIBAVUTIL_VERSION_MINOR, LIBAVUTIL_VERSION_MICRO),
          ffmpegText(avutil_version())};
}

host::LibraryVersion libpngVersion() {
  return {"libpng", PNG_LIBPNG_VER_STRING, png_get_libpng_ver(nullptr)};
}

}  // namespace exporter
