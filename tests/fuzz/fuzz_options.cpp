// Fuzz target for the command line: the input, split at zero bytes, is the argument list after
// the program's name. Whatever it holds, the parser either accepts it with values in range or
// refuses it with exit code 2 (help and version: 0), and nothing escapes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "show/timeline.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"intro"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty() || size == 0) args.push_back(current);
  if (args.size() > 64) return -1;  // long lists add nothing but time
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int exitCode = -1;
  const auto options = host::parseOptions(static_cast<int>(args.size()), argv.data(), exitCode);
  if (!options) {
    if (exitCode != 0 && exitCode != 2) std::abort();
    return 0;
  }
  if (exitCode != 0) std::abort();
  const bool check = options->mode == host::Mode::checkFlashes;
  // The chapter list is printed, as the flash check's report is: neither has an output file.
  const bool chapters = options->mode == host::Mode::chapters;
  const bool printed = check || chapters;
  if (options->mode != host::Mode::play && !printed && options->output.empty()) std::abort();
  if (printed && !options->output.empty()) std::abort();
  // Reduced flashing is for the window, the videos and the flash check; the other modes write the
  // show's own pictures.
  if (options->flashing == host::Flashing::reduced && options->mode != host::Mode::play &&
      options->mode != host::Mode::record && !check)
    std::abort();
  if (options->screenshotRetrace > show::kFinalRecord) std::abort();
  if (options->scale && (*options->scale < 1 || *options->scale > 16)) std::abort();
  const bool record = options->mode == host::Mode::record;
  if (options->raw && options->mode != host::Mode::screenshot && !record) std::abort();
  const host::Clip& clip = options->clip;
  if (clip.fromPeriod >= clip.toPeriod || clip.toPeriod > host::kShowPeriods) std::abort();
  // A part of the show and a frame rate are for a video, and for the list of its chapters.
  if (!record && !chapters && !clip.wholeShow()) std::abort();
  if (options->framesPerSecond) {
    const int fps = *options->framesPerSecond;
    if ((!record && !chapters) || (fps != 70 && fps != 60 && fps != 50)) std::abort();
  }
  if (options->threads && (!record || *options->threads < 1 || *options->threads > 1024))
    std::abort();
  return 0;
}
