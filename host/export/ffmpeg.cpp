/*
 * Turns FFmpeg error codes into readable text and throws them, along with the library's own last
 * message, as the user's one-line error.
 */
#include "host/export/ffmpeg.hpp"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

#include "host/common/output_file.hpp"
#include "host/export/library_messages.hpp"

namespace exporter {

std::string avError(int code) {
  // A limit that was reached is named with its value.
  if (code == AVERROR(EMFILE) || code == AVERROR(EFBIG))
    return host::describeError(AVUNERROR(code));
  // av_strerror writes a generic text even for a code it does not know, so its result needs no
  // check and the text is never empty.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void fail(const std::string& path, const std::string& what, int code) {
  const std::string library = takeLibraryMessage();
  throw host::UserError("cannot record to " + path + ": " + what + ": " + avError(code) +
                        (library.empty() ? "" : " (" + library + ")"));
}

Packet allocatePacket(const std::string& path) {
  Packet packet(av_packet_alloc());
  if (!packet) fail(path, "out of memory", AVERROR(ENOMEM));
  return packet;
}

}  // namespace exporter
