#include "host/common/names.hpp"

#include <algorithm>
#include <cstdio>

#include "host/common/clip.hpp"
#include "host/common/help.hpp"

namespace host {
namespace {

// The words of a name as a user may write them: lower case, split at spaces, dashes and
// underscores.
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words(1);
  for (char ch : text) {
    if (ch == ' ' || ch == '-' || ch == '_' || ch == '\t') {
      if (!words.back().empty()) words.emplace_back();
      continue;
    }
    words.back() += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

std::string joined(const std::vector<std::string>& words, std::size_t first, std::size_t end) {
  std::string out;
  for (std::size_t i = first; i < end; ++i) out += (i == first ? "" : "-") + words[i];
  return out;
}

// Letters added, left out, changed, or two neighbours swapped, to turn a into b (the optimal
// string alignment distance).
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every name a scene answers to besides its number: its key, then each run of its name's words,
// the whole name first.
std::vector<std::string> namesOf(const show::Step& scene) {
  std::vector<std::string> names{std::string(scene.key)};
  const auto words = wordsOf(scene.name);
  for (std::size_t length = words.size(); length >= 1; --length)
    for (std::size_t first = 0; first + length <= words.size(); ++first)
      names.push_back(joined(words, first, first + length));
  return names;
}

}  // namespace

std::optional<std::string> closestName(std::string_view typed,
                                       std::span<const std::string> candidates) {
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    const std::size_t d = editDistance(typed, c);
    // Close enough to be a slip: at most two edits, one for each four letters of the name, and
    // fewer than half of what was typed (so that "-x" does not become "-h").
    const std::size_t allowed = std::max<std::size_t>(1, std::min<std::size_t>(2, c.size() / 4));
    if (d == 0 || d > allowed || 2 * d >= typed.size()) continue;
    if (!best || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

const show::Step* sceneNamed(std::string_view text, std::string& why) {
  if (allDigits(text)) {
    if (text.size() <= 2)
      if (const show::Step* s = show::sceneByNumber(std::stoi(std::string(text)))) return s;
  }
  const auto words = wordsOf(text);
  const std::string typed = joined(words, 0, words.size());
  std::vector<const show::Step*> matches;
  std::vector<std::string> candidates;
  for (const show::Step& s : show::kTimeline) {
    if (s.isPause()) continue;
    const auto names = namesOf(s);
    // The key and the whole name are the scene's own; a part of the name only when no other
    // scene has the same part.
    if (typed == names[0] || typed == names[1]) return &s;
    if (std::find(names.begin(), names.end(), typed) != names.end()) matches.push_back(&s);
    candidates.insert(candidates.end(), names.begin(), names.end());
  }
  if (matches.size() == 1) return matches.front();
  if (matches.size() > 1) {
    why = "is a word of more than one scene (";
    for (const show::Step* s : matches)
      why += std::string(s == matches.front() ? "" : ", ") + std::string(s->name);
    why += "): give more of the name";
    return nullptr;
  }
  if (const auto near = typed.empty() ? std::nullopt : closestName(typed, candidates)) {
    why = "is not a scene: did you mean " + *near + "?";
    return nullptr;
  }
  why = "is not a scene (";
  for (const show::Step& s : show::kTimeline)
    if (!s.isPause()) why += std::string(s.key) + ", ";
  why += "or 1 to " + std::to_string(show::kSceneCount) + "; intro --list-scenes lists every name)";
  return nullptr;
}

std::string countInWords(int n) {
  static constexpr const char* kWords[] = {
      "zero",     "one",     "two",     "three",     "four",     "five",     "six",
      "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  return n >= 0 && n <= 20 ? kWords[n] : std::to_string(n);
}

std::string sceneList() {
  std::string out = "The scenes, as --scene takes them (intro --record FILE --scene NAME):\n";
  char line[160];
  std::snprintf(line, sizeof line, "  %-2s %-19s %-9s %-8s %-8s %s\n", "#", "Name", "Key", "Starts",
                "Lasts", "Records");
  out += line;
  for (const show::Step& s : show::kTimeline) {
    if (s.isPause()) continue;
    const std::string records =
        "r" + std::to_string(s.firstRecord) + " to r" + std::to_string(s.endRecord() - 1);
    char lasts[16];
    std::snprintf(lasts, sizeof lasts, "%.2f s",
                  double(s.lengthRecords) / show::kRetracesPerSecond);
    std::snprintf(line, sizeof line, "  %-2d %-19s %-9s %-8s %-8s %s\n", s.sceneNumber,
                  std::string(s.name).c_str(), std::string(s.key).c_str(),
                  formatTime(periodStartNs(s.firstRecord)).c_str(), lasts, records.c_str());
    out += line;
  }
  const std::string after =
      "Between the scenes the picture stays for " + std::to_string(show::kTitlePauseRetraces) +
      " retraces after the title card and " + std::to_string(show::kScenePauseRetraces) +
      " after each later scene. The final record, r" + std::to_string(show::kFinalRecord) +
      ", comes at " + formatTime(periodStartNs(show::kFinalRecord)) +
      "; its black picture stays to the end, " + formatTime(kShowLengthNs) +
      ". --scene takes a scene's number, key or name, or a part of the name, in any case and "
      "with spaces or dashes: 5, grid, \"Rotating dot grid\", rotating-dot-grid, dot-grid.";
  out += wrapped(after, 0, 79) + "\n";
  return out;
}

}  // namespace host
