/*
 * Prints a status line over itself with carriage returns. update() limits how often that happens
 * and pads over leftovers of the previous text, format() computes the figures, and finish(), also
 * run by the destructor, blanks the line.
 */
#include "host/export/progress.hpp"

#include <unistd.h>

#include <cinttypes>

namespace exporter {

ProgressLine::ProgressLine(std::string what, std::uint32_t total)
    : ProgressLine(std::move(what), total, ::isatty(STDERR_FILENO) == 1, stderr) {}

ProgressLine::ProgressLine(std::string what, std::uint32_t total, bool enabled, std::FILE* out)
    : what_(std::move(what)),
      total_(total),
      enabled_(enabled),
      out_(out),
      start_(std::chrono::steady_clock::now()),
      lastPrint_(start_ - std::chrono::seconds(1)) {}  // the first update shows at once

ProgressLine::~ProgressLine() {
  finish();
}

// The speed is the average since the start, not the latest one. With 100 of 400 frames done after
// 30 s it is 3.33 a second, so the line says 25% and 300 / 3.33 = 90 s, shown as 1:30.
std::string ProgressLine::format(const std::string& what, std::uint32_t done, std::uint32_t total,
                                 std::chrono::nanoseconds elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double rate = seconds > 0 ? done / seconds : 0.0;
  // Widened because done * 100 would overflow 32 bits above 42949672 frames. An empty job counts
  // as complete.
  const unsigned percent = total > 0 ? unsigned(std::uint64_t{done} * 100 / total) : 100;
  char left[32] = "?";
  // Without a speed the time stays "?", and a count beyond the total would wrap the unsigned
  // subtraction.
  if (rate > 0 && done <= total) {
    const auto s = static_cast<unsigned long>((total - done) / rate + 0.5);
    std::snprintf(left, sizeof left, "%lu:%02lu", s / 60, s % 60);
  }
  char line[256];
  std::snprintf(line, sizeof line,
                "%s: frame %" PRIu32 " of %" PRIu32 " (%u%%), %.0f a second, %s left", what.c_str(),
                done, total, percent, rate, left);
  return line;
}

void ProgressLine::update(std::uint32_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPrint_ < std::chrono::milliseconds(250)) return;
  lastPrint_ = now;
  const std::string text = format(what_, done, total_, now - start_);
  // Pad over the rest of a longer previous line.
  std::fprintf(out_, "\r%s%*s", text.c_str(),
               int(lastLength_ > text.size() ? lastLength_ - text.size() : 0), "");
  std::fflush(out_);
  lastLength_ = text.size();
  printed_ = true;
}

void ProgressLine::finish() {
  if (!printed_) return;
  std::fprintf(out_, "\r%*s\r", int(lastLength_), "");
  std::fflush(out_);
  // Makes a second call, such as the destructor's after an explicit finish(), print nothing.
  printed_ = false;
}

}  // namespace exporter
