// The names a user types: the option or scene meant by a misspelt one ("did you mean"), and the
// scenes by every name the show, the README and the player show them by.
//
// A scene answers to its number (1 to 7), its key ("grid"), its name ("Rotating dot grid") and
// any run of the name's words ("dot grid", "logo", "wave"), in any case, with spaces, dashes or
// underscores between the words. Every name comes from the timeline (show/timeline.hpp), the one
// list of the scenes; nothing here lists them again.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "show/timeline.hpp"

namespace host {

// The one of `candidates` closest to `typed` (in letters added, left out, changed or swapped with
// the next), when it is close enough to be what the user meant; otherwise nothing.
std::optional<std::string> closestName(std::string_view typed,
                                       std::span<const std::string> candidates);

// The scene `text` names, or nullptr; when none or several answer to it, `why` says so in a few
// words for the user ("is not a scene ...", "names two scenes ...").
const show::Step* sceneNamed(std::string_view text, std::string& why);

// `n` as a word ("seven") from zero to twenty, in digits beyond, as the help and the contact sheet
// count the scenes.
std::string countInWords(int n);

// The scenes with their numbers, names, keys, start times and lengths: what --list-scenes
// prints.
std::string sceneList();

}  // namespace host
