/*
 * Decides what a key event comes to, and gives actions names that text can carry. dispatchKey
 * looks the key up through actionFor, then lets repeats() decide whether a held key acts again.
 * HeldKey remembers the key that plays backwards until a release ends it. keyMapJson writes the
 * page's bindings with the names from actionName, and actionNamed turns such a name back into its
 * action.
 */
#include "host/player/keys.hpp"

namespace player {

std::string_view actionName(Action action) {
  // No default: an action added to the key map without a name is a compiler warning here.
  switch (action) {
    case Action::togglePause:
      return "togglePause";
    case Action::stepForward:
      return "stepForward";
    case Action::stepBack:
      return "stepBack";
    case Action::seekForward:
      return "seekForward";
    case Action::seekBack:
      return "seekBack";
    case Action::minuteForward:
      return "minuteForward";
    case Action::minuteBack:
      return "minuteBack";
    case Action::nextScene:
      return "nextScene";
    case Action::previousScene:
      return "previousScene";
    case Action::toStart:
      return "toStart";
    case Action::toEnd:
      return "toEnd";
    case Action::toTenth:
      return "toTenth";
    case Action::toggleFullscreen:
      return "toggleFullscreen";
    case Action::leaveFullscreenOrQuit:
      return "leaveFullscreenOrQuit";
    case Action::leaveFullscreen:
      return "leaveFullscreen";
    case Action::quit:
      return "quit";
    case Action::screenshot:
      return "screenshot";
    case Action::toggleHelp:
      return "toggleHelp";
    case Action::toggleFlashing:
      return "toggleFlashing";
    case Action::toggleStats:
      return "toggleStats";
    case Action::slower:
      return "slower";
    case Action::faster:
      return "faster";
    case Action::normalSpeed:
      return "normalSpeed";
    case Action::playBackwards:
      return "playBackwards";
    case Action::cycleLoop:
      return "cycleLoop";
    case Action::loopScene:
      return "loopScene";
    case Action::tenForward:
      return "tenForward";
    case Action::tenBack:
      return "tenBack";
  }
  // Reached for a value outside the enumeration, which gets an empty name.
  return {};
}

// Collects the actions from the bindings without duplicates, in order of first appearance. An
// action that no binding uses is missing here, and so actionNamed cannot find it either.
std::vector<Action> allActions() {
  // Every action some binding names: the key map is where actions come from.
  std::vector<Action> all;
  const auto add = [&](Action a) {
    for (Action b : all)
      if (b == a) return;
    all.push_back(a);
  };
  for (const Binding& b : kKeyMap) {
    add(b.whilePlaying);
    add(b.whilePaused);
  }
  // One call is enough, since the help binding has the same action playing and paused.
  add(kHelpBinding.whilePlaying);
  return all;
}

std::optional<Action> actionNamed(std::string_view name) {
  for (Action a : allActions())
    if (actionName(a) == name) return a;
  return std::nullopt;
}

// The minute and scene jumps are left out, so holding Up or PageDown moves once per press.
bool repeats(Action action) {
  return action == Action::stepForward || action == Action::stepBack ||
         action == Action::seekForward || action == Action::seekBack ||
         action == Action::tenForward || action == Action::tenBack;
}

KeyOutcome dispatchKey(const KeyPress& key, bool paused, Edition edition) {
  KeyOutcome out;
  if (key.name.empty()) return out;
  std::optional<Action> action;
  // Shift+Left finds its own binding and plays backwards; Shift+Right has none, so the lookup
  // below falls back to the name and seeks on. A plain name that already holds a '+' is not
  // prefixed again.
  if (key.shift && key.plain.find('+') == std::string::npos && !key.plain.empty())
    action = actionFor("Shift+" + key.plain, key.alt, paused, edition, &out.digit);
  if (!action) action = actionFor(key.name, key.alt, paused, edition, &out.digit);
  if (!action) return out;
  out.bound = true;
  // A held K stays bound but yields no action, so the front end still keeps the key to itself
  // while the pause does not flicker on and off.
  if (!key.repeat || repeats(*action)) out.action = action;
  return out;
}

bool HeldKey::released(std::string_view name) {
  // Letting go of Shift counts as well as the key itself. The name is then cleared, so whichever
  // of the two comes up second returns false and backwards play is ended once.
  if (name_.empty() || (name != name_ && name != "Shift")) return false;
  name_.clear();
  return true;
}

namespace {

bool inEdition(const Binding& b, Edition e) {
  return (static_cast<std::uint8_t>(b.edition) & static_cast<std::uint8_t>(e)) != 0;
}

}  // namespace

std::string keyMapJson() {
  std::string out = "[";
  const auto one = [&](const Binding& b) {
    if (!inEdition(b, Edition::page)) return;
    // The opening bracket alone makes the size 1, so a comma goes in before each object but the
    // first, even when earlier bindings were skipped for their edition.
    if (out.size() > 1) out += ',';
    out += "{\"keys\":[";
    bool first = true;
    for (std::string_view k : b.keys) {
      if (k.empty()) continue;
      if (!first) out += ',';
      first = false;
      out += '"';
      // Texts are copied in without escaping, so the key map's names and descriptions must hold no
      // quotes or backslashes.
      out += k;
      out += '"';
    }
    out += "],\"playing\":\"";
    out += actionName(b.whilePlaying);
    out += "\",\"paused\":\"";
    out += actionName(b.whilePaused);
    out += "\",\"what\":\"";
    out += b.what;
    out += "\",\"brief\":\"";
    out += b.brief;
    out += "\"}";
  };
  for (const Binding& b : kKeyMap) one(b);
  one(kHelpBinding);
  return out + "]";
}

}  // namespace player
