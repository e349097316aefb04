#include "host/player/messages.hpp"

#include <cstdio>

#include "show/timeline.hpp"

namespace player {

std::string timeOf(std::uint32_t record) {
  // Rounded to the hundredth.
  const std::uint64_t centiseconds =
      (std::uint64_t{record} * 100 + show::kRetracesPerSecond / 2) / show::kRetracesPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu",
                static_cast<unsigned long long>(centiseconds / 6000),
                static_cast<unsigned long long>(centiseconds / 100 % 60),
                static_cast<unsigned long long>(centiseconds % 100));
  return text;
}

std::string showLength() {
  // The records' time and the closing delay's, rounded to the hundredth.
  const std::uint64_t ns =
      std::uint64_t{show::kShowRetraces} * 1'000'000'000 / show::kRetracesPerSecond +
      show::kClosingDelayNs;
  const std::uint64_t centiseconds = (ns + 5'000'000) / 10'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu",
                static_cast<unsigned long long>(centiseconds / 6000),
                static_cast<unsigned long long>(centiseconds / 100 % 60),
                static_cast<unsigned long long>(centiseconds % 100));
  return text;
}

std::string stepName(std::uint32_t record) {
  const show::Step* s = show::stepAt(record);
  if (s == nullptr) return "Closing delay";
  return std::string(s->name);
}

std::string stateLine(const Status& s) {
  const char* state = s.phase == Phase::ended ? "The end" : s.paused ? "Paused" : "Playing";
  return std::string(state) + " " + timeOf(s.record) + " / " + showLength() + " - " +
         stepName(s.record) + " - retrace " + std::to_string(s.record);
}

std::string messageFor(Event event, const Status& s) {
  switch (event) {
    case Event::paused:
    case Event::resumed:
    case Event::seeked:
    case Event::stepped:
    case Event::ended:
      return stateLine(s);
    case Event::held:
      break;
  }
  return {};
}

std::string windowTitle(const Status& s) {
  std::string title = "intro - " + stepName(s.record);
  if (s.phase == Phase::ended) return title + " (the end)";
  if (s.paused) title += " (paused)";
  return title;
}

}  // namespace player
