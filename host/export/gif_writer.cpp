#include "host/export/gif_writer.hpp"

#include <algorithm>

namespace exporter {
namespace {

// A table of at most 256 colours for a picture with a colour a pixel, and each pixel's place in it:
// its own colours where there are no more than 256, otherwise its 256 most common (the most common
// first, ties by colour) with every other pixel at the nearest of them.
void indexColours(const present::RgbPicture& rgb, present::Palette& palette,
                  std::vector<std::uint8_t>& indices) {
  std::vector<std::uint32_t> colours(rgb.begin(), rgb.end());
  std::sort(colours.begin(), colours.end());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> counted;  // (count, colour)
  for (std::size_t i = 0; i < colours.size();) {
    std::size_t j = i;
    while (j < colours.size() && colours[j] == colours[i]) ++j;
    counted.push_back({std::uint32_t(j - i), colours[i]});
    i = j;
  }
  if (counted.size() > 256) {
    std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    counted.resize(256);
  }
  palette.fill(0xFF000000U);
  std::vector<std::uint32_t> kept;
  for (std::size_t i = 0; i < counted.size(); ++i) {
    palette[i] = counted[i].second;
    kept.push_back(counted[i].second);
  }
  auto distance = [](std::uint32_t a, std::uint32_t b) {
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
  };
  // The place of each distinct colour, found once.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> place;  // (colour, index), sorted
  for (std::size_t i = 0; i < colours.size();) {
    std::size_t j = i;
    while (j < colours.size() && colours[j] == colours[i]) ++j;
    std::size_t best = 0;
    for (std::size_t k = 1; k < kept.size(); ++k)
      if (distance(colours[i], kept[k]) < distance(colours[i], kept[best])) best = k;
    place.push_back({colours[i], std::uint8_t(best)});
    i = j;
  }
  indices.resize(rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i)
    indices[i] =
        std::lower_bound(place.begin(), place.end(), std::pair{rgb[i], std::uint8_t(0)})->second;
}

}  // namespace

void GifWriter::GifCloser::operator()(GifFileType* gif) const {
  int error = 0;
  EGifCloseFile(gif, &error);  // after finish() there is nothing left to write
}

int GifWriter::put(GifFileType* gif, const GifByteType* bytes, int size) {
  auto* self = static_cast<GifWriter*>(gif->UserData);
  if (self->writeError_) return 0;
  try {
    self->pending_.insert(self->pending_.end(), bytes, bytes + size);
    return size;
  } catch (...) {
    self->writeError_ = std::current_exception();  // no exception passes through giflib
    return 0;
  }
}

void GifWriter::flush() {
  out_.write(pending_.data(), pending_.size());
  pending_.clear();
}

void GifWriter::check(int rc, const char* what) {
  if (writeError_) std::rethrow_exception(writeError_);
  if (rc == GIF_ERROR)
    throw host::UserError("cannot record to " + path_ + ": " + what + ": " +
                          GifErrorString(gif_->Error));
}

GifWriter::GifWriter(const std::string& path, const VideoPlan& plan)
    : path_(path), plan_(plan), out_(path, plan.existing), shown_(display::kPictureBytes, 0) {
  sourceRow_.resize(std::size_t(plan.height));
  for (int y = 0; y < plan.height; ++y)
    sourceRow_[std::size_t(y)] = int(std::int64_t{y} * display::kHeight / plan.height);
  int error = 0;
  gif_.reset(EGifOpen(this, &GifWriter::put, &error));
  if (!gif_) throw host::UserError("cannot record to " + path + ": " + GifErrorString(error));
  EGifSetGifVersion(gif_.get(), true);
  // No global colour table (each frame has its own), 8 bits of colour resolution, background
  // colour 0, no pixel aspect (readers ignore it, and 5:6 has no exact value in it).
  check(EGifPutScreenDesc(gif_.get(), plan.width, plan.height, 8, 0, nullptr), "cannot start");
  // The NETSCAPE2.0 block: loop for ever.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  check(EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE), "cannot start");
  check(EGifPutExtensionBlock(gif_.get(), sizeof kNetscape, kNetscape), "cannot start");
  check(EGifPutExtensionBlock(gif_.get(), sizeof kLoop, kLoop), "cannot start");
  check(EGifPutExtensionTrailer(gif_.get()), "cannot start");
  flush();
}

std::uint32_t GifWriter::hundredthsAt(std::uint64_t frame) const {
  const auto fps = std::uint64_t(plan_.framesPerSecond);
  return std::uint32_t((frame * 100 + fps / 2) / fps);
}

void GifWriter::writeHeld(std::uint64_t until) {
  if (!holding_) return;
  holding_ = false;
  const std::uint32_t delay =
      std::min<std::uint32_t>(hundredthsAt(until) - hundredthsAt(heldFrom_), 0xFFFF);
  // The graphic control block: nothing disposed, no transparency, the delay.
  const GifByteType control[] = {1 << 2, GifByteType(delay & 0xFF), GifByteType(delay >> 8), 0};
  check(EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, sizeof control, control),
        "cannot write a frame");
  GifColorType colours[256];
  for (std::size_t i = 0; i < 256; ++i)
    colours[i] = {GifByteType(heldPalette_[i] >> 16), GifByteType(heldPalette_[i] >> 8),
                  GifByteType(heldPalette_[i])};
  // A local colour table of 256 entries, not interlaced.
  const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
      GifMakeMapObject(256, colours), GifFreeMapObject);
  if (!map) throw host::UserError("cannot record to " + path_ + ": out of memory");
  check(
      EGifPutImageDesc(gif_.get(), heldLeft_, heldTop_, heldWidth_, heldHeight_, false, map.get()),
      "cannot write a frame");
  check(EGifPutLine(gif_.get(), held_.data(), int(held_.size())), "cannot write a frame");
  flush();
}

void GifWriter::addPicture(const present::Picture& picture, std::uint32_t frames) {
  if (frames == 0) return;
  // The source pixels whose colour differs from the last picture's, as a rectangle.
  int left = display::kWidth, right = -1, top = display::kHeight, bottom = -1;
  for (int y = 0; y < display::kHeight; ++y) {
    const std::size_t row = std::size_t(y) * display::kWidth;
    for (int x = 0; x < display::kWidth; ++x) {
      const std::uint32_t c = picture.at(x, y);
      if (anyShown_ && c == shown_[row + std::size_t(x)]) continue;
      shown_[row + std::size_t(x)] = c;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {  // the same picture: the frame held back stays longer
    nextFrame_ += frames;
    return;
  }
  anyShown_ = true;
  writeHeld(nextFrame_);
  heldFrom_ = nextFrame_;
  nextFrame_ += frames;

  const present::Palette* palette = picture.palette;
  const std::uint8_t* sourceIndices = picture.indices;
  if (!picture.indexed()) {
    indexColours(*picture.rgb, ownPalette_, ownIndices_);
    palette = &ownPalette_;
    sourceIndices = ownIndices_.data();
  }
  // The rectangle in output pixels: the columns and rows that show the changed source pixels.
  const int scale = plan_.scale.value_or(1);
  const int x0 = left * scale;
  const int x1 = (right + 1) * scale;
  int y0 = 0;
  while (sourceRow_[std::size_t(y0)] < top) ++y0;
  int y1 = y0;
  while (y1 < plan_.height && sourceRow_[std::size_t(y1)] <= bottom) ++y1;
  held_.resize(std::size_t(x1 - x0) * std::size_t(y1 - y0));
  std::uint8_t* out = held_.data();
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* in =
        sourceIndices + std::size_t(sourceRow_[std::size_t(y)]) * display::kWidth;
    for (int sx = left; sx <= right; ++sx)
      for (int k = 0; k < scale; ++k) *out++ = in[sx];
  }

  holding_ = true;
  heldLeft_ = x0;
  heldTop_ = y0;
  heldWidth_ = x1 - x0;
  heldHeight_ = y1 - y0;
  heldPalette_ = *palette;
}

std::string GifWriter::finish() {
  writeHeld(nextFrame_);
  int error = 0;
  const int rc = EGifCloseFile(gif_.release(), &error);  // the trailer, and giflib's state freed
  if (writeError_) std::rethrow_exception(writeError_);
  if (rc == GIF_ERROR)
    throw host::UserError("cannot record to " + path_ +
                          ": cannot complete the file: " + GifErrorString(error));
  flush();
  out_.commit();
  return out_.target();
}

const char* GifWriter::abandon() {
  return out_.abandon();
}

}  // namespace exporter
