#include "host/export/avio_output.hpp"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <exception>

namespace exporter {

AvioOutput::AvioOutput(const std::string& target, host::OutputFile::Existing existing)
    : out_(target, existing) {}

AvioOutput::~AvioOutput() {
  if (context_ != nullptr) {
    av_freep(&context_->buffer);
    avio_context_free(&context_);
  }
}

AVIOContext* AvioOutput::context() {
  if (context_ != nullptr) return context_;
  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) throw host::UserError("cannot write " + out_.target() + ": out of memory");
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
  } catch (const host::Interrupted&) {
    self->interrupted_ = true;
    return AVERROR_EXIT;
  } catch (const std::exception& e) {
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
  return self->out_.seek(offset, whence & ~AVSEEK_FORCE);
}

void AvioOutput::check() const {
  if (interrupted_) throw host::Interrupted{};
  if (!writeError_.empty()) throw host::UserError(writeError_);
}

std::string AvioOutput::finish() {
  if (context_ != nullptr) avio_flush(context_);
  check();
  out_.commit();
  return out_.target();
}

void AvioOutput::abandon() {
  out_.abandon();
}

}  // namespace exporter
