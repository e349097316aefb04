// Writes the manual page intro(6x) from its template, with the options, the examples and the keys
// taken from what intro --help prints (the program's own parser, host/common/help.hpp and the key
// list), so that the page and intro --help cannot disagree:
//   intro_manual_page TEMPLATE OUTPUT VERSION DATE
// In the template, a line @OPTIONS@, @EXAMPLES@ or @KEYS@ becomes the list; @VERSION@ and @DATE@
// anywhere become the given texts.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/common/help.hpp"
#include "host/common/options.hpp"

namespace {

// Text as roff shows it literally: backslashes and hyphens escaped, and a line never starting
// with a control character.
std::string roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// "-h,--help" as "\fB\-h\fR, \fB\-\-help\fR".
std::string boldNames(const std::string& names) {
  std::string out;
  std::size_t start = 0;
  while (start <= names.size()) {
    const auto comma = names.find(',', start);
    const std::string name = names.substr(start, comma - start);
    if (!out.empty()) out += ", ";
    out += "\\fB" + roff(name) + "\\fR";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The options in the groups of --help, each group a subsection.
std::string optionList() {
  std::string out;
  for (const auto& group : host::optionGroups()) {
    out += ".SS " + roff(group.title) + "\n";
    for (const auto& o : group.options) {
      out += ".TP\n" + boldNames(o.names);
      if (!o.value.empty()) out += " \\fI" + roff(o.value) + "\\fR";
      out += "\n" + roff(o.description) + ".\n";
    }
  }
  return out;
}

std::string exampleList() {
  std::string out;
  for (const auto& e : host::examples())
    out += ".TP\n.B " + roff(std::string(e.command)) + "\n" + roff(std::string(e.what)) + "\n";
  return out;
}

std::string keyList() {
  std::string out;
  for (const auto& k : host::windowKeys()) {
    std::string action = k.action;
    if (!action.empty() && action[0] >= 'a' && action[0] <= 'z')
      action[0] = static_cast<char>(action[0] - 'a' + 'A');
    out += ".TP\n.B " + roff(k.keys) + "\n" + roff(action) + ".\n";
  }
  return out;
}

void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: intro_manual_page TEMPLATE OUTPUT VERSION DATE\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "intro_manual_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream page;
  std::string line;
  while (std::getline(in, line)) {
    if (line == "@OPTIONS@")
      page << optionList();
    else if (line == "@KEYS@")
      page << keyList();
    else if (line == "@EXAMPLES@")
      page << exampleList();
    else
      page << line << "\n";
  }
  std::string text = page.str();
  replaceAll(text, "@VERSION@", argv[3]);
  replaceAll(text, "@DATE@", argv[4]);
  std::ofstream out(argv[2], std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "intro_manual_page: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
