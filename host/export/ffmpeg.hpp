// FFmpeg's objects owned by C++ values: each is freed by its owner on every path, an error's
// exception included, so no code below frees one by hand. And the one way an FFmpeg error code
// becomes the user's message.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <memory>
#include <string>

namespace exporter {

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

// An option list handed to FFmpeg, which takes out what it uses and leaves the rest.
class Dictionary {
 public:
  Dictionary() = default;
  ~Dictionary() { av_dict_free(&entries_); }
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  void set(const char* key, const char* value) { av_dict_set(&entries_, key, value, 0); }
  // Adds `item` to the ':'-separated list under `key` (a list of its own when there is none).
  void append(const char* key, const std::string& item) {
    const AVDictionaryEntry* e = av_dict_get(entries_, key, nullptr, 0);
    const std::string list = e != nullptr && *e->value != '\0' ? e->value + (":" + item) : item;
    av_dict_set(&entries_, key, list.c_str(), 0);
  }
  AVDictionary** get() { return &entries_; }

 private:
  AVDictionary* entries_ = nullptr;
};

// FFmpeg's words for an error code; a limit that was reached (open files, the file size) named
// with its value.
std::string avError(int code);

// Throws host::UserError: "cannot record to PATH: WHAT: FFMPEG'S WORDS", with FFmpeg's own last
// error line in brackets after them where it gave one (library_messages.hpp).
[[noreturn]] void fail(const std::string& path, const std::string& what, int code);

// An empty packet, or host::UserError when there is no memory for one.
Packet allocatePacket(const std::string& path);

}  // namespace exporter
