#include "host/player/bar_layout.hpp"

#include <algorithm>
#include <cmath>

#include "host/player/bar.hpp"

namespace player {

namespace {

// The three letters that the shortest shortened label keeps, its "." among them.
constexpr std::size_t kLeastLetters = 3;

int chars(const std::string& text) {
  return static_cast<int>(text.size());
}

}  // namespace

std::string fitLabel(const std::string& text, int roomPx, int charPx) {
  if (charPx <= 0 || roomPx <= 0) return {};
  const auto fits = static_cast<std::size_t>(roomPx / charPx);
  if (text.size() <= fits) return text;
  if (fits < kLeastLetters) return {};
  std::string cut = text.substr(0, fits - 1);
  while (!cut.empty() && (cut.back() == ' ' || cut.back() == '-')) cut.pop_back();
  return cut + ".";
}

BarLayout::BarLayout(int width, int height, int scale)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), scale_(std::max(scale, 1)) {
  const int s = scale_;
  const int charPx = 8 * s;
  const int margin = 8 * s;
  const int pad = 3 * s;
  time_.text = barTime(0);
  const int timeW = chars(time_.text) * charPx;
  // The time goes beside the track where the track keeps two thirds of the width.
  const int besideW = width_ - 2 * margin - timeW - charPx;
  timeBeside_ = besideW * 3 >= width_ * 2;
  // Rows from the strip's top: the labels, the track, then the time under it where it is not
  // beside.
  const int labelY = pad;
  const int trackY = labelY + 16 * s + 4 * s;
  const int trackH = 6 * s;
  const int bottom = (timeBeside_ ? trackY + 11 * s : trackY + 28 * s) + pad;
  const int top = height_ - bottom;
  present::BarDrawing& b = base_;
  b.scale = s;
  b.strip = {0, top, width_, bottom};
  b.track = {margin, top + trackY, timeBeside_ ? besideW : width_ - 2 * margin, trackH};
  seekBottom_ = top + trackY + 12 * s;
  if (timeBeside_)
    time_ = {b.track.x + b.track.w + charPx, top + trackY + trackH / 2 - 8 * s, time_.text};
  else
    time_ = {margin, top + trackY + 12 * s, time_.text};
  // A mark stands on the first pixel whose moment is at or past its own, so that a press on it
  // lands in its scene (or in the closing delay).
  auto xOf = [&](double at) {
    return b.track.x + static_cast<int>(std::ceil(at * b.track.w - 1e-9));
  };
  const BarStretch closing = barClosing();
  const int closingX = xOf(closing.at);
  b.closing = {closingX, b.track.y, b.track.x + b.track.w - closingX, b.track.h};
  const std::vector<BarMark> marks = barMarks();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const int x = xOf(marks[i].at);
    b.marks.push_back({x, b.track.y - 3 * s, s, b.track.h + 5 * s});
    // Each label gets the room from its mark to the next (the last, to the closing delay's).
    const int end = i + 1 < marks.size() ? xOf(marks[i + 1].at) : closingX;
    const int labelX = x + 2 * s;
    std::string text = fitLabel(marks[i].name, end - 4 * s - labelX, charPx);
    if (!text.empty()) b.texts.push_back({labelX, top + labelY, std::move(text)});
  }
  b.marks.push_back({closingX, b.track.y - 3 * s, s, b.track.h + 5 * s});
  const int closingLabelX = closingX + 2 * s;
  std::string closingText = fitLabel(closing.label, b.track.x + b.track.w - closingLabelX, charPx);
  if (!closingText.empty()) b.texts.push_back({closingLabelX, top + labelY, closingText});
  // The preview: a fifth of the picture's width (within limits), of the picture's shape.
  thumbW_ = std::min(std::clamp(width_ / 5, 96, 240), width_ - 8 * s);
  thumbH_ = std::max(1, static_cast<int>(std::lround(static_cast<double>(thumbW_) * height_ /
                                                     static_cast<double>(width_))));
}

present::BarDrawing BarLayout::at(std::int64_t clockNs) const {
  present::BarDrawing b = base_;
  const int s = scale_;
  b.playedX = b.track.x + static_cast<int>(std::lround(barFraction(clockNs) * b.track.w));
  b.knob = {b.playedX - 3 * s, b.track.y + b.track.h / 2 - 7 * s, 6 * s, 14 * s};
  present::BarText time = time_;
  time.text = barTime(clockNs);
  b.texts.push_back(std::move(time));
  return b;
}

void BarLayout::addPreview(present::BarDrawing& bar, int pointerX, const std::string& label) const {
  const int s = scale_;
  const int charPx = 8 * s;
  const std::string text = fitLabel(label, width_ - 4 * s, charPx);
  const int labelW = chars(text) * charPx;
  const int boxW = std::max(thumbW_, labelW) + 4 * s;
  const int boxH = 2 * s + thumbH_ + 2 * s + 16 * s + 2 * s;
  const int boxX = std::clamp(pointerX - boxW / 2, 0, std::max(0, width_ - boxW));
  const int boxY = std::max(0, base_.strip.y - boxH - 2 * s);
  bar.previewBox = {boxX, boxY, boxW, boxH};
  bar.thumb = {boxX + (boxW - thumbW_) / 2, boxY + 2 * s, thumbW_, thumbH_};
  bar.previewLabel = {boxX + (boxW - labelW) / 2, bar.thumb.y + thumbH_ + 2 * s, text};
}

bool BarLayout::onStrip(int x, int y) const {
  const present::Rect& r = base_.strip;
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

bool BarLayout::seeks(int x, int y) const {
  const present::Rect& t = base_.track;
  return onStrip(x, y) && y < seekBottom_ && x < t.x + t.w + 4 * scale_;
}

std::int64_t BarLayout::clockAt(int x) const {
  const present::Rect& t = base_.track;
  return barClockAt(static_cast<double>(x - t.x) / static_cast<double>(std::max(t.w, 1)));
}

}  // namespace player
