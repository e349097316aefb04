// A container's bytes written through host::OutputFile: FFmpeg writes (and, where the output is a
// file, seeks) through an I/O context of our own instead of opening the name itself, so that every
// rule of the program's outputs covers what it writes: the temporary beside the target and the
// rename at the end, a FIFO, device or descriptor written in place, the waits on a full pipe, an
// interruption, the limits named in the message.
//
// FFmpeg never opens a file by name either: a muxer that reads its own output again (the .mp4's
// index moved to the front) asks the format context's io_open, which hands it a reading context of
// ours on the same descriptor, and any other open is refused. So any name the file system takes
// works (a colon in its first part, "pipe:0/...", "file:..."; FFmpeg's protocols read such names
// as theirs), and a video needs one descriptor, as every output does.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/output_file.hpp"

struct AVIOContext;
struct AVFormatContext;
struct AVDictionary;

namespace exporter {

class AvioOutput {
 public:
  // Opens the target (host::OutputFile's rules); throws host::UserError, or host::Interrupted
  // when a signal came while it waited for a FIFO's reader.
  AvioOutput(const std::string& target, host::OutputFile::Existing existing);
  ~AvioOutput();  // frees the I/O context; removes the temporary unless finish() succeeded
  AvioOutput(const AvioOutput&) = delete;
  AvioOutput& operator=(const AvioOutput&) = delete;

  // Whether FFmpeg may go back into what it wrote (a file, not a pipe, device or descriptor).
  bool seekable() const { return out_.seekable(); }

  // The I/O context for AVFormatContext::pb, made on the first call and owned here. Throws
  // host::UserError when there is no memory for it.
  AVIOContext* context();
  // Makes `format` open nothing by name: its io_open gives a reading context on this output for
  // the output's own name (`format->url`) and refuses everything else; its io_close2 frees what
  // io_open gave.
  void attach(AVFormatContext& format);

  // Throws what a write met, in the output's own words: host::Interrupted when a signal asked the
  // program to stop while a write waited, host::UserError for a write that failed. Nothing
  // escapes into FFmpeg: the callback keeps it and tells FFmpeg the write failed.
  void check() const;

  // Flushes the context, checks the writes and completes the target; returns the name written
  // (the target, or the free name taken with Existing::keep). Throws as check() and
  // host::OutputFile::commit() do.
  std::string finish();
  // Removes the temporary (if any) without completing the target; returns what that leaves
  // (host::OutputFile::leftBehind()).
  const char* abandon();

 private:
  // A context that reads the output back, at its own position.
  struct Reader {
    AvioOutput* output;
    std::int64_t position = 0;
  };

  static int writeBytes(void* opaque, std::uint8_t* data, int size);
  static std::int64_t seekTo(void* opaque, std::int64_t offset, int whence);
  static int readBytes(void* opaque, std::uint8_t* data, int size);
  static std::int64_t seekReader(void* opaque, std::int64_t offset, int whence);
  static int openStream(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                        AVDictionary** options);
  static int closeStream(AVFormatContext* format, AVIOContext* pb);

  host::OutputFile out_;
  AVIOContext* context_ = nullptr;
  bool interrupted_ = false;
  const char* interruptedLeft_ = nullptr;
  std::string writeError_;
};

}  // namespace exporter
