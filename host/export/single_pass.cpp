/*
 * Feeds pictures through one encoder into the container, numbering frames with a running nextPts_.
 * Formats that merge repeats get one frame per run of equal pictures, and each packet is held back
 * until the next one, or finish(), tells how long it lasts. Other formats get every repeat as a
 * frame of its own. finish() must come last, since it drains the encoder and settles the held
 * packet.
 */
#include "host/export/single_pass.hpp"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstring>

namespace exporter {
namespace {

// Takes the PNG chunks of `type` out of the headers a packet carries for the container.
void dropPngChunks(AVPacket& packet, const char* type) {
  std::size_t size = 0;
  std::uint8_t* data = av_packet_get_side_data(&packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
  if (data == nullptr) return;
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The headers may come with or without the PNG signature; when present it is kept.
  std::size_t at = size >= 8 && std::memcmp(data, kSignature, 8) == 0 ? 8 : 0;
  std::size_t kept = at;
  while (at + 12 <= size) {
    const std::size_t length = (std::size_t(data[at]) << 24) | (std::size_t(data[at + 1]) << 16) |
                               (std::size_t(data[at + 2]) << 8) | data[at + 3];
    // A chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte checksum, so 9
    // bytes of data make a chunk of 21.
    const std::size_t chunk = 12 + length;
    if (at + chunk > size) break;
    if (std::memcmp(data + at + 4, type, 4) != 0) {
      // Kept chunks slide left over dropped ones; source and destination can overlap, hence
      // memmove.
      std::memmove(data + kept, data + at, chunk);
      kept += chunk;
    }
    at += chunk;
  }
  if (at == size) av_packet_shrink_side_data(&packet, AV_PKT_DATA_NEW_EXTRADATA, kept);
}

}  // namespace

// The members are built in declaration order, which matters: the encoder needs the container's
// wish about headers, and the frame needs the encoder. The container starts last, from the opened
// encoder.
SinglePassWriter::SinglePassWriter(const std::string& path, const VideoPlan& plan, int threads)
    : path_(path),
      plan_(plan),
      muxer_(path, plan),
      encoder_(openEncoder(path, plan, threads, 0, muxer_.wantsGlobalHeader())),
      frame_(makeFrame(path, *encoder_)),
      packet_(allocatePacket(path)),
      held_(allocatePacket(path)),
      filler_(plan) {
  muxer_.start(*encoder_);
}

void SinglePassWriter::send(const AVFrame* frame) {
  encodeFrame(path_, *encoder_, frame, *packet_, [&](AVPacket& packet) {
    if (plan_.format->dropsEmptyPhys && encoder_->sample_aspect_ratio.num == 0)
      dropPngChunks(packet, "pHYs");
    if (!plan_.format->mergesRepeats) {
      muxer_.write(packet);
      return;
    }
    // A frame's duration is the time to the next picture that differs: known only now.
    if (held_->size > 0) {
      held_->duration = packet.pts - held_->pts;
      muxer_.write(*held_);
    }
    // av_packet_move_ref() overwrites its destination without freeing it, so held_ is emptied
    // first.
    av_packet_unref(held_.get());
    av_packet_move_ref(held_.get(), &packet);
  });
}

// Compares only the visible bytes of each row, as the padding up to linesize may differ between
// equal pictures.
bool SinglePassWriter::sameAsLastSent(const AVFrame& frame) const {
  if (!anySent_) return false;
  const std::size_t rowBytes = lastSent_.size() / std::size_t(plan_.height);
  for (int y = 0; y < plan_.height; ++y)
    if (std::memcmp(frame.data[0] + y * frame.linesize[0], lastSent_.data() + y * rowBytes,
                    rowBytes) != 0)
      return false;
  return true;
}

void SinglePassWriter::keepAsLastSent(const AVFrame& frame) {
  // The formats that merge repeats have their pixels in one plane.
  const auto rowBytes =
      std::size_t(av_image_get_linesize(plan_.format->pixelFormat, plan_.width, 0));
  lastSent_.resize(rowBytes * std::size_t(plan_.height));
  for (int y = 0; y < plan_.height; ++y)
    std::memcpy(lastSent_.data() + y * rowBytes, frame.data[0] + y * frame.linesize[0], rowBytes);
  anySent_ = true;
}

void SinglePassWriter::addPicture(const present::Picture& picture, std::uint32_t frames) {
  if (frames == 0) return;
  // The encoder may still hold a reference to the buffers sent last time, so they must be made
  // writable before being filled again.
  makeWritable(path_, *frame_);
  filler_.fill(picture, *frame_);
  // Picture A for 3 frames, A again for 2, then B for 1: A is sent at 0, the repeat only moves
  // nextPts_ to 5, and B is sent at 5. A's packet then gets duration 5, and finish() gives B's 6 -
  // 5 = 1.
  if (plan_.format->mergesRepeats) {
    if (sameAsLastSent(*frame_)) {
      nextPts_ += frames;  // the same picture: the last frame just stays longer
      return;
    }
    keepAsLastSent(*frame_);
    frame_->pts = nextPts_;
    send(frame_.get());
    nextPts_ += frames;
    return;
  }
  for (std::uint32_t k = 0; k < frames; ++k) {
    if (k > 0) makeWritable(path_, *frame_);
    frame_->pts = nextPts_++;
    send(frame_.get());
  }
}

std::string SinglePassWriter::finish() {
  // Draining comes first because it can still release packets, and the last of them ends up in
  // held_.
  send(nullptr);
  if (plan_.format->mergesRepeats && held_->size > 0) {
    held_->duration = nextPts_ - held_->pts;
    // No later picture ends this one, so its duration runs to nextPts_. The delay has to be set
    // before muxer_.finish() writes the trailer.
    muxer_.setFinalDelay(held_->duration);
    muxer_.write(*held_);
  }
  return muxer_.finish();
}

const char* SinglePassWriter::abandon() {
  return muxer_.abandon();
}

}  // namespace exporter
