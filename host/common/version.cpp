/*
 * Puts the version report together from build-time macros and the answers of the library queries.
 * versionReport() asks every library before it writes the table, since the column widths depend on
 * the longest name and the longest built-with version.
 */
#include "host/common/version.hpp"

#include <algorithm>
#include <vector>

#include "generated/build_info.hpp"

namespace host {
namespace {

// Clang defines __GNUC__ too, so it is tested for first; in the other order it would be reported
// as GCC.
std::string compiler() {
#if defined(__clang__)
  return "Clang " __clang_version__;
#elif defined(__GNUC__)
  return "GCC " __VERSION__;
#else
  return "an unknown compiler";
#endif
}

}  // namespace

std::string programVersion() {
  return std::string("intro ") + INTRO_VERSION;
}

std::string buildCommit() {
  const std::string commit = INTRO_BUILD_COMMIT;
  if (commit.empty()) return "an unknown commit";
  return "commit " + commit + (INTRO_BUILD_MODIFIED ? " and local changes" : "");
}

std::string versionReport(std::span<const LibraryVersionQuery> libraries) {
  std::string report = programVersion() + "\n";
  report +=
      "built from " + buildCommit() + ", " + INTRO_BUILD_TYPE + " build, " + compiler() + "\n";
  report += "Copyright (c) 2026 the intro developers; free software under the MIT License\n";
  if (libraries.empty()) return report;
  std::vector<LibraryVersion> versions;
  std::size_t nameWidth = std::string("library").size();
  std::size_t builtWidth = std::string("built with").size();
  for (const auto query : libraries) {
    versions.push_back(query());
    nameWidth = std::max(nameWidth, versions.back().name.size());
    builtWidth = std::max(builtWidth, versions.back().builtWith.size());
  }
  auto line = [&](const std::string& name, const std::string& built, const std::string& running) {
    // Two spaces part the columns: with a name width of 10, "SDL" is followed by 10 - 3 + 2 = 9
    // spaces. The widths cover the headings and every entry, so these unsigned subtractions cannot
    // wrap.
    std::string text = "  " + name + std::string(nameWidth - name.size() + 2, ' ') + built +
                       std::string(builtWidth - built.size() + 2, ' ') + running;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    report += text + "\n";
  };
  line("library", "built with", "running with");
  for (const auto& v : versions)
    line(v.name, v.builtWith, v.runningWith.empty() ? "(not loaded)" : v.runningWith);
  return report;
}

}  // namespace host
