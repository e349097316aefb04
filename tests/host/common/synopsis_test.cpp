// The manual page's SYNOPSIS offers only what the program takes: every way through each of its
// lines (each optional part in, each alternative of a choice in turn) is a command line that the
// program accepts, for some kind of output file where the line names a FILE. The program is run
// so that it stops just before any work: with a --data folder that does not exist (the last
// option it checks), then, for the lines that write a file, with the file in a folder that does
// not exist (the last thing checked before the show runs). Any other refusal is a combination that
// the page offers and the program refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

using Words = std::vector<std::string>;

// One line of the synopsis as a reader sees it: roff's font macros taken out ("\-" as "-"; the
// alternating ones join their arguments, .B and .I keep the spaces between them).
std::vector<std::string> synopsisLines(const std::string& pagePath) {
  std::ifstream in(pagePath);
  std::vector<std::string> entries;
  std::string entry;
  bool inSynopsis = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      if (inSynopsis) break;
      inSynopsis = line == ".SH SYNOPSIS";
      continue;
    }
    if (!inSynopsis) continue;
    if (line == ".br") {
      entries.push_back(entry);
      entry.clear();
      continue;
    }
    std::string plain;  // "\\-" as "-"
    for (std::size_t i = 0; i < line.size(); ++i)
      if (!(line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-')) plain += line[i];
    line = plain;
    std::string text = line;
    if (line[0] == '.') {
      const auto space = line.find(' ');
      const std::string macro = line.substr(1, space - 1);
      const bool joined = macro.size() == 2;  // .RB, .IR, .BR ...
      std::vector<std::string> args;
      std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
      for (std::size_t i = 0; i < rest.size();) {
        if (rest[i] == ' ') {
          ++i;
        } else if (rest[i] == '"') {
          const auto end = rest.find('"', i + 1);
          args.push_back(rest.substr(i + 1, end - i - 1));
          i = end + 1;
        } else {
          const auto end = rest.find(' ', i);
          args.push_back(rest.substr(i, end - i));
          i = end == std::string::npos ? rest.size() : end;
        }
      }
      text.clear();
      for (std::size_t i = 0; i < args.size(); ++i) text += (i > 0 && !joined ? " " : "") + args[i];
    }
    entry += (entry.empty() ? "" : " ") + text;
  }
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

// A line as a tree: words, and groups in brackets of alternatives (" | " between them).
struct Node {
  std::string word;  // a word, when alternatives is empty
  std::vector<std::vector<std::unique_ptr<Node>>> alternatives;  // a group in brackets
};
using Sequence = std::vector<std::unique_ptr<Node>>;

Words tokens(const std::string& line) {
  Words out;
  std::istringstream in(line);
  for (std::string w; in >> w;) {
    std::size_t open = 0;
    while (open < w.size() && w[open] == '[') out.push_back("["), ++open;
    std::size_t close = 0;
    while (close < w.size() - open && w[w.size() - 1 - close] == ']') ++close;
    if (w.size() > open + close) out.push_back(w.substr(open, w.size() - open - close));
    for (std::size_t i = 0; i < close; ++i) out.push_back("]");
  }
  return out;
}

// The alternatives up to the closing bracket (or the end), from `at`.
std::vector<Sequence> parseAlternatives(const Words& t, std::size_t& at) {
  std::vector<Sequence> alternatives(1);
  while (at < t.size() && t[at] != "]") {
    if (t[at] == "|") {
      alternatives.emplace_back();
      ++at;
    } else if (t[at] == "[") {
      auto group = std::make_unique<Node>();
      ++at;
      group->alternatives = parseAlternatives(t, at);
      ++at;  // the "]"
      alternatives.back().push_back(std::move(group));
    } else {
      auto word = std::make_unique<Node>();
      word->word = t[at++];
      alternatives.back().push_back(std::move(word));
    }
  }
  return alternatives;
}

// Every group of the tree, in order.
void groupsOf(const Sequence& s, std::vector<const Node*>& groups) {
  for (const auto& n : s) {
    if (n->alternatives.empty()) continue;
    groups.push_back(n.get());
    for (const auto& a : n->alternatives) groupsOf(a, groups);
  }
}

// The words of `s`, each group with its first alternative, except `changed` with alternative
// `chosen`.
void wordsOf(const Sequence& s, const Node* changed, std::size_t chosen, Words& out) {
  for (const auto& n : s) {
    if (n->alternatives.empty()) {
      out.push_back(n->word);
      continue;
    }
    wordsOf(n->alternatives[n.get() == changed ? chosen : 0], changed, chosen, out);
  }
}

// Every way through a line: all in with first choices, then each later choice of each group.
std::vector<Words> waysThrough(const std::string& line) {
  const Words t = tokens(line);
  std::size_t at = 0;
  const std::vector<Sequence> top = parseAlternatives(t, at);
  std::vector<Words> ways;
  for (const Sequence& s : top) {
    std::vector<const Node*> groups;
    groupsOf(s, groups);
    ways.emplace_back();
    wordsOf(s, nullptr, 0, ways.back());
    for (const Node* g : groups)
      for (std::size_t k = 1; k < g->alternatives.size(); ++k) {
        ways.emplace_back();
        wordsOf(s, g, k, ways.back());
      }
  }
  return ways;
}

// A way through as a command line: the placeholders filled in (`file` for FILE), a choice of
// values written "a|b|c" as its first.
Words commandLine(const Words& way, const std::string& file, const std::string& dataDir) {
  Words out;
  int times = 0;
  for (std::size_t i = 1; i < way.size(); ++i) {  // way[0] is "intro"
    std::string w = way[i];
    if (w.find('|') != std::string::npos && w != "|") w = w.substr(0, w.find('|'));
    const std::string option = out.empty() ? "" : out.back();
    if (w == "FILE" || w == "FILE.png")
      w = file;
    else if (w == "DIR")
      w = dataDir;
    else if (w == "TIME")
      w = ++times == 1 ? "1" : "2";
    else if (w == "NAME")
      w = "grid";
    else if (w == "N")
      w = option == "--screenshot" ? "5" : "2";
    out.push_back(w);
  }
  return out;
}

Outcome runIn(const TempDir& dir, const Words& args) {
  Launch launch = launchOf({programPath()});
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.workingDir = dir.path();
  launch.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
  return run(launch);
}

TEST(ManualPage, EveryWayThroughTheSynopsisIsACommandLineTheProgramTakes) {
  const std::vector<std::string> lines = synopsisLines(sourceDir() + "/packaging/intro.6x.in");
  ASSERT_GE(lines.size(), 5u);
  TempDir dir;
  int checked = 0;
  for (const std::string& line : lines) {
    if (line.find("DIR") == std::string::npos) continue;  // --help | --version
    const bool writes = line.find("FILE") != std::string::npos;
    // The kinds of file the line's FILE may be.
    const std::vector<std::string> files = line.find("FILE.png") != std::string::npos
                                               ? Words{"x.png"}
                                           : line.find("--record") != std::string::npos
                                               ? Words{"x.mp4", "x.mkv", "x.webm", "x.png", "x.gif"}
                                               : Words{"x.cap"};
    for (const Words& way : waysThrough(line)) {
      std::string tried;
      bool taken = false;
      for (const std::string& file : files) {
        // Stopped by the --data folder: the options are all taken.
        const Words parsed = commandLine(way, file, "no-such-data-folder");
        const Outcome p = runIn(dir, parsed);
        bool ok =
            p.exitCode == 2 && p.errLines().size() == 1 &&
            p.errLines()[0].find("--data: directory no-such-data-folder") != std::string::npos;
        if (ok && writes) {
          // Stopped by the output's folder: the mode takes them too.
          const Words checkedLine =
              commandLine(way, "no-such-folder/" + file, sourceDir() + "/data");
          const Outcome o = runIn(dir, checkedLine);
          ok = o.exitCode == 1 && o.errLines().size() == 1 &&
               o.errLines()[0].find("folder no-such-folder: No such file or directory") !=
                   std::string::npos;
          if (!ok) tried += "\n  " + testing::PrintToString(checkedLine) + ": " + o.err;
        } else if (!ok) {
          tried += "\n  " + testing::PrintToString(parsed) + ": " + p.err;
        }
        taken = taken || ok;
        if (taken) break;
      }
      ++checked;
      EXPECT_TRUE(taken) << "the synopsis offers " << testing::PrintToString(way)
                         << ", which the program refuses:" << tried;
    }
  }
  EXPECT_GE(checked, 8) << "the synopsis was not read";
  EXPECT_EQ(listDir(dir.path()), Words{});
}

}  // namespace
}  // namespace hardening
