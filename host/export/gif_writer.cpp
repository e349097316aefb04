#include "host/export/gif_writer.hpp"

#include <algorithm>

namespace exporter {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t((v >> 8) & 0xFF));
}

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kApplication = 0xFF;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;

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

GifWriter::GifWriter(const std::string& path, const VideoPlan& plan)
    : path_(path), plan_(plan), out_(path, plan.existing), shown_(display::kPictureBytes, 0) {
  sourceRow_.resize(std::size_t(plan.height));
  for (int y = 0; y < plan.height; ++y)
    sourceRow_[std::size_t(y)] = int(std::int64_t{y} * display::kHeight / plan.height);
  std::vector<std::uint8_t> header{'G', 'I', 'F', '8', '9', 'a'};
  put16(header, std::uint32_t(plan.width));
  put16(header, std::uint32_t(plan.height));
  // No global colour table (each frame has its own), 8 bits of colour resolution, background
  // colour 0, no pixel aspect (readers ignore it, and 5:6 has no exact value in it).
  header.insert(header.end(), {0x70, 0, 0});
  // The NETSCAPE2.0 block: loop for ever.
  header.insert(header.end(), {kExtension, kApplication, 11});
  for (char c : std::string("NETSCAPE2.0")) header.push_back(std::uint8_t(c));
  header.insert(header.end(), {3, 1, 0, 0, 0});
  out_.write(header.data(), header.size());
}

std::uint32_t GifWriter::hundredthsAt(std::uint64_t frame) const {
  const auto fps = std::uint64_t(plan_.framesPerSecond);
  return std::uint32_t((frame * 100 + fps / 2) / fps);
}

void GifWriter::writeHeld(std::uint64_t until) {
  if (held_.empty()) return;
  const std::uint32_t delay = hundredthsAt(until) - hundredthsAt(heldFrom_);
  // The graphic control block: nothing disposed, no transparency, the delay.
  std::vector<std::uint8_t> control{kExtension, kGraphicControl, 4, 1 << 2};
  put16(control, std::min<std::uint32_t>(delay, 0xFFFF));
  control.insert(control.end(), {0, 0});
  out_.write(control.data(), control.size());
  out_.write(held_.data(), held_.size());
  held_.clear();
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
  indices_.resize(std::size_t(x1 - x0) * std::size_t(y1 - y0));
  std::uint8_t* out = indices_.data();
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* in =
        sourceIndices + std::size_t(sourceRow_[std::size_t(y)]) * display::kWidth;
    for (int sx = left; sx <= right; ++sx)
      for (int k = 0; k < scale; ++k) *out++ = in[sx];
  }

  held_.push_back(kImage);
  put16(held_, std::uint32_t(x0));
  put16(held_, std::uint32_t(y0));
  put16(held_, std::uint32_t(x1 - x0));
  put16(held_, std::uint32_t(y1 - y0));
  held_.push_back(0x87);  // a local colour table of 256 entries, not interlaced
  for (const std::uint32_t c : *palette) {
    held_.push_back(std::uint8_t(c >> 16));
    held_.push_back(std::uint8_t(c >> 8));
    held_.push_back(std::uint8_t(c));
  }
  lzw_.compress(indices_, held_);
}

std::string GifWriter::finish() {
  writeHeld(nextFrame_);
  const std::uint8_t trailer = kTrailer;
  out_.write(&trailer, 1);
  out_.commit();
  return out_.target();
}

const char* GifWriter::abandon() {
  return out_.abandon();
}

}  // namespace exporter
