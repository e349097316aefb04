// Writes the option fuzzer's dictionary (libFuzzer's format, one "word" a line) from the
// declarations the parser takes its options from, so that it holds every option and every choice
// of a value the program has and no other:
//   intro_option_dictionary EXTRA OUTPUT
// The words: every option's names and choices (host::optionWords), every scene's key and name
// from the timeline (its name also with dashes, as --scene takes it), then the lines of the
// committed file EXTRA (the separators, moments, numbers and misspellings that no declaration
// holds).
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "show/timeline.hpp"

namespace {

// `word` as a libFuzzer dictionary entry: in quotes, with quotes, backslashes and bytes outside
// printable ASCII written as \xNN.
std::string entry(const std::string& word) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: intro_option_dictionary EXTRA OUTPUT\n";
    return 2;
  }
  std::ifstream extra(argv[1]);
  if (!extra) {
    std::cerr << "intro_option_dictionary: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::string> words = host::optionWords();
  for (const show::Step& step : show::kTimeline) {
    if (step.isPause()) continue;
    words.emplace_back(step.key);
    std::string name(step.name);
    words.push_back(name);
    for (char& c : name)
      if (c == ' ') c = '-';
    words.push_back(name);
  }
  std::ostringstream out;
  out << "# Written by intro_option_dictionary from the program's option declarations and the\n"
         "# timeline, then "
      << argv[1] << ".\n";
  std::set<std::string> seen;
  for (const std::string& w : words)
    if (seen.insert(w).second) out << entry(w) << "\n";
  std::string line;
  while (std::getline(extra, line))
    if (!line.empty() && line[0] != '#') out << line << "\n";
  std::ofstream file(argv[2], std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::cerr << "intro_option_dictionary: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
