/*
 * Puts the player's status into words. messageFor picks the text for an event, mostly stateLine,
 * which joins the state, clock, step name and retrace and adds speed and loop when they apply. The
 * functions read just what they are handed and keep no state.
 */
#include "host/player/messages.hpp"

#include "show/timeline.hpp"

namespace player {

std::string stepName(std::uint32_t record) {
  const show::Step* s = show::stepAt(record);
  // No step holds the record once the timeline's steps are over, which is the closing delay.
  if (s == nullptr) return "Closing delay";
  return std::string(s->name);
}

std::string_view phaseName(Phase phase) {
  switch (phase) {
    case Phase::playing:
      return "playing";
    case Phase::closingDelay:
      return "closing";
    case Phase::ended:
      return "ended";
  }
  return {};
}

// Speeds come in eighths of normal: 10 is 1.25x, 16 divides evenly and gives "2x", and an unlisted
// 7 falls through to "7/8x".
std::string speedName(int eighths) {
  switch (eighths) {
    case 1:
      return "1/8x";
    case 2:
      return "1/4x";
    case 4:
      return "1/2x";
    case 6:
      return "3/4x";
    case 10:
      return "1.25x";
    case 12:
      return "1.5x";
    default:
      break;
  }
  if (eighths % 8 == 0) return std::to_string(eighths / 8) + "x";
  return std::to_string(eighths) + "/8x";
}

std::string loopLine(const Loop& loop) {
  // A negative end means not set: without a start there is no loop, and with a start alone the
  // loop is still open.
  if (loop.first < 0) return "Loop off";
  if (loop.last < 0) return "Loop from " + timeOf(static_cast<std::uint32_t>(loop.first)) + " ...";
  return "Loop " + timeOf(static_cast<std::uint32_t>(loop.first)) + " - " +
         timeOf(static_cast<std::uint32_t>(loop.last));
}

std::string stateLine(const Status& s) {
  // The order ranks the states: the end hides a pause, and a pause hides the direction.
  const char* state = s.phase == Phase::ended ? "The end"
                      : s.paused              ? "Paused"
                      : s.backwards           ? "Backwards"
                                              : "Playing";
  std::string line = std::string(state) + " " + clockTime(s.clockNs) + " / " + showLength() +
                     " - " + stepName(s.record) + " - retrace " + std::to_string(s.record);
  if (s.speedEighths != kNormalSpeed) line += " - " + speedName(s.speedEighths);
  if (s.loop.set()) line += " - " + loopLine(s.loop);
  return line;
}

std::string messageFor(Event event, const Status& s) {
  switch (event) {
    case Event::paused:
    case Event::resumed:
    case Event::seeked:
    case Event::stepped:
    case Event::ended:
    case Event::direction:
      return stateLine(s);
    case Event::speed:
      return "Speed " + speedName(s.speedEighths);
    case Event::loop:
      return loopLine(s.loop);
    case Event::held:
      // Gives the empty message, which OnScreenDisplay::say ignores, so the text already on screen
      // stays.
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
