/*
 * Answers lookups against the key table: which action a key name stands for, and which rows the
 * help lists. Both walk the table through forEachBinding, which adds the help overlay's own
 * binding last, and both filter by edition. The scene and tenth functions are plain arithmetic
 * over the timeline and touch no player.
 */
#include "host/player/keymap.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "show/timeline.hpp"

namespace player {
namespace {

// The editions are bits (window 1, page 2, both 3), so a binding for both passes the test for
// either one.
bool inEdition(const Binding& b, Edition e) {
  return (static_cast<std::uint8_t>(b.edition) & static_cast<std::uint8_t>(e)) != 0;
}

template <typename F>
void forEachBinding(F f) {
  for (const Binding& b : kKeyMap) f(b);
  f(kHelpBinding);
}

}  // namespace

std::optional<Action> actionFor(std::string_view key, bool alt, bool paused, Edition edition,
                                int* digit) {
  // Digits are settled before the table, whatever the edition or Alt; the table's "0-9" entry
  // matches no single digit and serves the lists.
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    if (digit != nullptr) *digit = key[0] - '0';
    return Action::toTenth;
  }
  std::string name(key);
  if (alt) name = "Alt+" + name;
  std::optional<Action> found;
  forEachBinding([&](const Binding& b) {
    // The first match wins, so the order of the table decides between bindings that share a key
    // within an edition.
    if (found || !inEdition(b, edition)) return;
    for (std::string_view k : b.keys)
      if (!k.empty() && k == name) found = paused ? b.whilePaused : b.whilePlaying;
  });
  return found;
}

std::int64_t sceneStartAfter(std::int64_t record) {
  for (const show::Step& s : show::kTimeline)
    if (!s.isPause() && s.firstRecord > record) return s.firstRecord;
  return show::kFinalRecord;
}

std::int64_t sceneStartBefore(std::int64_t record) {
  // Just past a scene's start (half a second), PageUp goes to the scene before.
  constexpr std::int64_t kGrace = show::kRetracesPerSecond / 2;
  std::int64_t best = 0;
  // With 70 retraces a second the grace is 35: for a scene starting at 1000, record 1035 goes back
  // to 1000, but 1034 still goes to the scene before.
  for (const show::Step& s : show::kTimeline)
    if (!s.isPause() && s.firstRecord + kGrace <= record) best = s.firstRecord;
  return best;
}

std::int64_t tenthOfTheShow(int digit) {
  return kClockLengthNs * std::clamp(digit, 0, 9) / 10;
}

std::vector<KeyRow> keyRows(Edition edition) {
  std::vector<KeyRow> rows;
  forEachBinding([&](const Binding& b) {
    if (!inEdition(b, edition)) return;
    KeyRow row;
    for (std::string_view k : b.keys) {
      if (k.empty()) continue;
      if (!row.keys.empty()) row.keys += ", ";
      row.keys += k;
    }
    row.what = b.what;
    row.brief = b.brief;
    rows.push_back(std::move(row));
  });
  return rows;
}

std::string keyHelp(Edition edition) {
  std::string out;
  for (const KeyRow& row : keyRows(edition)) {
    out += "  " + row.keys;
    // Pads the keys to 32 columns: "Space, K" has 8 characters and gets 24 spaces. Longer lists
    // still get one space.
    out += std::string(row.keys.size() < 32 ? 32 - row.keys.size() : 1, ' ');
    out += row.what;
    out += '\n';
  }
  return out;
}

}  // namespace player
