#include "host/desktop/fallback.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/common/modules.hpp"

namespace desktop {
namespace {

// A name in the current directory that no file has yet: intro.mp4, intro-2.mp4, ...
std::string freeVideoName() {
  for (int i = 1;; ++i) {
    const std::string name = i == 1 ? "intro.mp4" : "intro-" + std::to_string(i) + ".mp4";
    std::error_code ec;
    if (!std::filesystem::exists(name, ec) && !ec) return name;
  }
}

}  // namespace

int recordInstead(const host::Options& options, const std::string& why) {
  host::Options video = options;
  video.mode = host::Mode::record;
  video.output = freeVideoName();
  // 1280x960: about 40 s on two cores of this machine (75 s of processor time).
  video.scale = 4;
  std::error_code ec;
  const auto where = std::filesystem::absolute(video.output, ec);
  const std::string path = ec ? video.output : where.string();
  std::fprintf(stderr, "intro: no display to open a window on (%s); recording the show to %s\n",
               why.c_str(), path.c_str());
  const int code = host::exportModule().record(video);
  if (code == 0) std::fprintf(stderr, "intro: the show is in %s\n", path.c_str());
  return code;
}

}  // namespace desktop
