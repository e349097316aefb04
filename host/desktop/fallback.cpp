#include "host/desktop/fallback.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/common/modules.hpp"
#include "host/common/output_file.hpp"

namespace desktop {

int recordInstead(const host::Options& options, const std::string& why) {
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
