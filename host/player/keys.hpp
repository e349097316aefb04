// Key dispatch, the same in both editions: a key event, named as the key map names keys, becomes
// the key map's action in the player's state, with the rule for held keys; the actions and the
// front end's commands have names (as a player's input configuration names its commands), which
// the page reads and sends, never numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/player/keymap.hpp"

namespace player {

// The name of an action ("seekForward"), and the action of a name.
std::string_view actionName(Action action);
std::optional<Action> actionNamed(std::string_view name);
// Every action, in no order that means anything.
std::vector<Action> allActions();

// Held keys repeat the steps and seeks, nothing else.
bool repeats(Action action);

// A key event: `name` as the key map names keys ("Right", "K", "?"), `plain` the same key without
// Shift ("," for a "<" typed with Shift; a front end that has no such name gives `name` again).
struct KeyPress {
  std::string name;
  std::string plain;
  bool shift = false;
  bool alt = false;
  bool repeat = false;  // the key is held and this is its repeat
};

// What a key press comes to.
struct KeyOutcome {
  bool bound = false;            // the key map has the key (the front end keeps it from others)
  std::optional<Action> action;  // what to do; none for a held key that does not repeat
  int digit = 0;                 // for toTenth
};

// Looks the key up in `edition` ("Shift+" and the plain name first when Shift is held, then the
// name as typed), in the state `paused`, and applies the rule for held keys.
KeyOutcome dispatchKey(const KeyPress& key, bool paused, Edition edition);

// Playing backwards lasts while its key is held: letting go of that key, or of Shift, ends it.
class HeldKey {
 public:
  // A press that dispatched to `action`.
  void pressed(const KeyPress& key, Action action) {
    if (action == Action::playBackwards) name_ = key.plain;
  }
  // A key let go, as the key map names keys ("Shift" for either Shift key): true when that ends
  // playing backwards.
  bool released(std::string_view name);
  // Playing backwards ended otherwise (the window or page lost the keyboard).
  void clear() { name_.clear(); }

 private:
  std::string name_;  // the key that plays backwards while held, or empty
};

// The table for the page, as JSON: [{"keys": [...], "playing": "seekForward", "paused":
// "stepForward", "what": "..."}] of the page's bindings, each action by its name.
std::string keyMapJson();

}  // namespace player
