#include "host/export/ffmpeg.hpp"

extern "C" {
#include <libavutil/error.h>
}

#include "host/common/output_file.hpp"

namespace exporter {

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void fail(const std::string& path, const std::string& what, int code) {
  throw host::UserError("cannot record to " + path + ": " + what + ": " + avError(code));
}

Packet allocatePacket(const std::string& path) {
  Packet packet(av_packet_alloc());
  if (!packet) fail(path, "out of memory", AVERROR(ENOMEM));
  return packet;
}

}  // namespace exporter
