/*
 * Turns what was obtained for the font and the wave into the table bytes the show reads. The two
 * factories decide whether a FetchedFile has bytes, and tableBytes branches on that: without them
 * the result is empty, with them it is a copy of at most the table's size.
 */
#include "host/web/fetched_files.hpp"

#include <algorithm>
#include <string_view>

namespace web {
namespace {

void warn(std::FILE* warnings, std::string_view name, const std::string& what) {
  if (warnings == nullptr) return;
  // The precision bounds the print, since a string_view need not end in a zero byte.
  std::fprintf(warnings, "intro: warning: data file \"%.*s\" %s\n", static_cast<int>(name.size()),
               name.data(), what.c_str());
  std::fflush(warnings);
}

// The first bytes of the file, up to the table's size; the warning when there are fewer.
std::vector<std::uint8_t> tableBytes(const FetchedFile& file, std::string_view name,
                                     std::size_t tableBytes, std::FILE* warnings) {
  if (!file.bytes) {
    warn(warnings, name, file.problem + "; the show goes on without it");
    return {};
  }
  const std::size_t n = std::min(tableBytes, file.bytes->size());
  // A file that was obtained but is empty comes here with n = 0 and is told as "holds 0 bytes",
  // not as missing.
  if (n < tableBytes) {
    warn(warnings, name,
         "at " + file.source + " holds " + std::to_string(n) + (n == 1 ? " byte" : " bytes") +
             ", fewer than the " + std::to_string(tableBytes) +
             " its table takes; the rest stays zero");
  }
  // Bytes past the table's size are dropped without a warning.
  return std::vector<std::uint8_t>(file.bytes->begin(),
                                   file.bytes->begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

FetchedFile FetchedFile::provided(std::string source, std::vector<std::uint8_t> bytes) {
  return FetchedFile{std::move(source), std::move(bytes), {}};
}

FetchedFile FetchedFile::missing(std::string problem) {
  return FetchedFile{{}, std::nullopt, std::move(problem)};
}

assets::DataFiles dataFilesFrom(const FetchedFile& font, const FetchedFile& wave,
                                std::FILE* warnings) {
  assets::DataFiles files;
  files.font = tableBytes(font, assets::kFontFileName, assets::kFontBytes, warnings);
  files.wave = tableBytes(wave, assets::kWaveFileName, assets::kWaveBytes, warnings);
  return files;
}

}  // namespace web
