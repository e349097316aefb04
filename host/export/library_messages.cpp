/*
 * Catches FFmpeg's log lines through a callback and keeps the latest error in one mutex-guarded
 * string, which taking it empties.
 */
#include "host/export/library_messages.hpp"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>
#include <utility>

namespace exporter {
namespace {

std::mutex gLock;
std::string gMessage;

extern "C" void keepMessage(void* context, int level, const char* format, va_list args) {
  // FFmpeg's levels fall as severity rises, so fatal and panic lines pass too.
  if (level > AV_LOG_ERROR) return;
  char line[512] = {};
  int printPrefix = 0;
  av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Codec threads may log concurrently; formatting stays outside the lock.
  const std::lock_guard lock(gLock);
  gMessage = std::move(text);
}

}  // namespace

void keepLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(keepMessage); });
}

std::string takeLibraryMessage() {
  const std::lock_guard lock(gLock);
  return std::exchange(gMessage, {});
}

}  // namespace exporter
