#include "host/desktop/fallback.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/common/modules.hpp"
#include "host/common/output_file.hpp"

namespace desktop {

namespace {

// The options given that only the window can follow, as the user spelled them; empty when none.
std::string windowOnlyOptions(const host::Options& options) {
  std::vector<std::string> names;
  if (options.fullscreen) names.emplace_back("--fullscreen");
  if (options.aspect != host::Aspect::fourThree) names.emplace_back("--aspect");
  if (options.filter != host::Filter::sharp) names.emplace_back("--filter");
  std::string given;
  for (std::size_t i = 0; i < names.size(); ++i)
    given += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return given;
}

}  // namespace

int recordInstead(const host::Options& options, const std::string& why) {
  // A video cannot be fullscreen, nor of another shape or scaling: asked for, the window is what
  // the user wants, and a video made instead would not be it.
  if (const std::string given = windowOnlyOptions(options); !given.empty()) {
    std::fprintf(stderr,
                 "intro: no display to open a window on (%s), and %s only %s to the window; "
                 "nothing was recorded (without %s the show is recorded to a video instead)\n",
                 why.c_str(), given.c_str(),
                 given.find(' ') == std::string::npos ? "applies" : "apply",
                 given.find(' ') == std::string::npos ? "it" : "them");
    return 1;
  }
  host::Options video = options;
  video.mode = host::Mode::record;
  // A file that takes the name while the show records is kept: the video then moves on to the
  // next free name, and the export's last line says where it went.
  video.keepExisting = true;
  // 1280x960 unless --scale asks for another size: about 40 s on two cores of this machine (75 s
  // of processor time).
  if (!video.scale) video.scale = 4;
  try {
    video.output = host::firstFreeName("intro.mp4");
  } catch (const host::UserError& e) {
    std::fprintf(stderr,
                 "intro: no display to open a window on (%s), and the show cannot be recorded "
                 "instead: %s\n",
                 why.c_str(), e.what());
    return 1;
  }
  std::error_code ec;
  const auto where = std::filesystem::absolute(video.output, ec);
  const std::string path = ec ? video.output : where.string();
  std::fprintf(stderr, "intro: no display to open a window on (%s); recording the show to %s\n",
               why.c_str(), path.c_str());
  return host::exportModule().record(video);
}

}  // namespace desktop
