/*
 * Connects FFmpeg's I/O callbacks to one host::OutputFile. context() serves the muxer's writes,
 * attach() installs the callbacks that open and close side contexts, and both lead back to this
 * object through an opaque pointer, so it must outlive the format that uses it. Callbacks return
 * error codes and leave the cause of a failed write or refused open in the object, where check()
 * turns it into an exception once control is back in C++. finish() flushes, checks and commits, in
 * that order.
 */
#include "host/export/avio_output.hpp"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

namespace exporter {

AvioOutput::AvioOutput(const std::string& target, host::OutputFile::Existing existing)
    : out_(target, existing) {}

AvioOutput::~AvioOutput() {
  if (context_ != nullptr) {
    // The buffer is freed by way of the context because FFmpeg may have replaced the one allocated
    // in context(); avio_context_free does not free it.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
  }
}

AVIOContext* AvioOutput::context() {
  if (context_ != nullptr) return context_;
  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) throw host::UserError("cannot write " + out_.target() + ": out of memory");
  // The 1 makes the context writable. A pipe gets no seek callback, so FFmpeg has to write it
  // front to back. The buffer belongs to the context only once this call succeeds.
  context_ = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, writeBytes,
                                out_.seekable() ? seekTo : nullptr);
  if (context_ == nullptr) {
    av_free(buffer);
    throw host::UserError("cannot write " + out_.target() + ": out of memory");
  }
  context_->seekable = out_.seekable() ? AVIO_SEEKABLE_NORMAL : 0;
  return context_;
}

int AvioOutput::writeBytes(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<AvioOutput*>(opaque);
  // Nothing may leave this function: FFmpeg's C code called it. What went wrong is kept for
  // check(), and FFmpeg is told the write failed.
  try {
    self->out_.write(data, static_cast<std::size_t>(size));
    return size;
  } catch (const host::Interrupted& e) {
    self->interrupted_ = true;
    self->interruptedLeft_ = e.left();
    return AVERROR_EXIT;
  } catch (const std::exception& e) {
    // The first failure is kept; later ones may be mere consequences of it.
    if (self->writeError_.empty()) self->writeError_ = e.what();
    return AVERROR(EIO);
  } catch (...) {
    if (self->writeError_.empty()) self->writeError_ = "cannot write " + self->out_.target();
    return AVERROR(EIO);
  }
}

std::int64_t AvioOutput::seekTo(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<AvioOutput*>(opaque);
  // A negative errno is FFmpeg's error code for it.
  if (whence == AVSEEK_SIZE) return self->out_.size();
  // AVSEEK_FORCE is a flag mixed into whence, and is removed to leave the plain SEEK_ value.
  return self->out_.seek(offset, whence & ~AVSEEK_FORCE);
}

int AvioOutput::readBytes(void* opaque, std::uint8_t* data, int size) {
  auto* reader = static_cast<Reader*>(opaque);
  const std::int64_t n =
      reader->output->out_.readAt(data, static_cast<std::size_t>(size), reader->position);
  if (n < 0) return static_cast<int>(n);
  // A read of 0 bytes is the end of the output, which FFmpeg expects to be told as AVERROR_EOF and
  // not as 0.
  if (n == 0) return AVERROR_EOF;
  reader->position += n;
  return static_cast<int>(n);
}

std::int64_t AvioOutput::seekReader(void* opaque, std::int64_t offset, int whence) {
  auto* reader = static_cast<Reader*>(opaque);
  const std::int64_t size = reader->output->out_.size();
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      // Position 100 and offset -30 give 70; offset -130 gives -30, refused below with the
      // position unchanged.
      offset += reader->position;
      break;
    case SEEK_END:
      if (size < 0) return size;
      offset += size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  reader->position = offset;
  return offset;
}

int AvioOutput::openStream(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                           AVDictionary**) {
  auto* self = static_cast<AvioOutput*>(format->opaque);
  // Only the output itself, to be read back: FFmpeg opens no other file for us.
  const bool ownOutput = self != nullptr && url != nullptr && format->url != nullptr &&
                         std::strcmp(url, format->url) == 0;
  if (!ownOutput || (flags & AVIO_FLAG_WRITE) != 0 || !self->out_.seekable()) {
    if (self != nullptr && self->writeError_.empty())
      self->writeError_ = "cannot write " + self->out_.target() + ": FFmpeg asked to open " +
                          (url != nullptr ? std::string(url) : std::string("another file")) +
                          ", which the program does not allow";
    return AVERROR(EPERM);
  }
  constexpr int kBufferBytes = 1 << 16;
  // This is nothrow because an exception must not cross FFmpeg's C frames. If either allocation
  // fails, the other is freed below; both frees accept null.
  auto* reader = new (std::nothrow) Reader{self};
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  AVIOContext* context =
      reader != nullptr && buffer != nullptr
          ? avio_alloc_context(buffer, kBufferBytes, 0, reader, readBytes, nullptr, seekReader)
          : nullptr;
  if (context == nullptr) {
    av_free(buffer);
    delete reader;
    return AVERROR(ENOMEM);
  }
  context->seekable = AVIO_SEEKABLE_NORMAL;
  *pb = context;
  return 0;
}

int AvioOutput::closeStream(AVFormatContext* format, AVIOContext* pb) {
  auto* self = static_cast<AvioOutput*>(format->opaque);
  if (pb == nullptr) return 0;
  if (self != nullptr && pb == self->context_) return 0;  // ours to free, at the end
  // The Reader is reached through pb, so it goes before the context.
  delete static_cast<Reader*>(pb->opaque);
  av_freep(&pb->buffer);
  avio_context_free(&pb);
  return 0;
}

void AvioOutput::attach(AVFormatContext& format) {
  format.opaque = this;
  format.io_open = openStream;
  format.io_close2 = closeStream;
}

void AvioOutput::check() const {
  // An interruption outranks a stored write error.
  if (interrupted_) throw host::Interrupted(interruptedLeft_);
  if (!writeError_.empty()) throw host::UserError(writeError_);
}

std::string AvioOutput::finish() {
  // The last bytes may still sit in the buffer, so a failed write can first show here; check()
  // then throws before commit() can complete the target.
  if (context_ != nullptr) avio_flush(context_);
  check();
  out_.commit();
  return out_.target();
}

const char* AvioOutput::abandon() {
  return out_.abandon();
}

}  // namespace exporter
