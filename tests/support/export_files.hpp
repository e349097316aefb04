// Helpers of the export tests: the program run in a scratch folder, the expected pictures taken
// from a capture of the same build, PNG files read back, and FFmpeg's command-line tools (each
// run through the one child-process runner, their messages kept).
#pragma once

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/vga.hpp"
#include "host/common/file_service.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/record_hash.hpp"

namespace testing_support {

namespace fs = std::filesystem;

// A fresh folder, removed with all it holds at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string t = (fs::temp_directory_path() / "intro-export-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    path_ = t;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    return out;
  }

 private:
  fs::path path_;
};

struct RunResult {
  int exitCode = -1;
  std::string err;
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The words of a command line, split at blanks.
inline std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Runs the program with `args` (words split at blanks) in `cwd`, standard error kept, standard
// input empty.
inline RunResult runIntro(const std::vector<std::string>& args, const fs::path& cwd) {
  Launch launch = launchOf({INTRO_EXECUTABLE});
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.workingDir = cwd.string();
  const Outcome o = run(launch);
  RunResult r;
  r.exitCode = o.termSignal != 0 ? 128 + o.termSignal : o.exitCode;
  r.err = o.err;
  return r;
}
inline RunResult runIntro(const std::string& args, const fs::path& cwd) {
  return runIntro(words(args), cwd);
}

// A tool's standard output; what it says on standard error goes to the test's output.
inline std::string runText(const std::vector<std::string>& argv) {
  Launch launch = launchOf({"/usr/bin/env"});
  launch.argv.insert(launch.argv.end(), argv.begin(), argv.end());
  const Outcome o = run(launch);
  if (!o.err.empty()) std::fprintf(stderr, "%s: %s", argv[0].c_str(), o.err.c_str());
  return o.out;
}

// ffprobe's key=value lines for the first video stream.
inline std::map<std::string, std::string> probe(const std::string& file,
                                                const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv{"ffprobe", "-v", "error", "-select_streams", "v:0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  for (const char* a :
       {"-show_entries", "stream", "-show_entries", "format=format_name", "-of", "default=nw=1"})
    argv.push_back(a);
  argv.push_back(file);
  const std::string text = runText(argv);
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// The 6-bit DAC value as 8 bits, written out here rather than taken from the program.
inline std::uint8_t to8(std::uint8_t v) {
  return std::uint8_t((v << 2) | (v >> 4));
}

// One record kept from the capture.
struct Kept {
  std::vector<std::uint8_t> picture;
  std::vector<std::uint8_t> dac;

  std::vector<std::uint8_t> rgb() const {
    std::vector<std::uint8_t> out(64000 * 3);
    for (std::size_t i = 0; i < 64000; ++i)
      for (std::size_t c = 0; c < 3; ++c) out[3 * i + c] = to8(dac[3 * picture[i] + c]);
    return out;
  }
  // The 4:3 picture at `scale`: output (x, y) shows source (x / scale, y * 200 / height).
  std::vector<std::uint8_t> scaledRgb(int scale) const {
    const int w = 320 * scale;
    const int h = 240 * scale;
    const auto small = rgb();
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          out[(std::size_t(y) * w + x) * 3 + c] =
              small[(std::size_t(y * 200 / h) * 320 + x / scale) * 3 + c];
    return out;
  }
};

inline std::uint64_t fnv(const std::uint8_t* p, std::size_t n) {
  return fnv1a64(std::span<const std::uint8_t>(p, n));
}

// The capture of this build, as the program sees its data files (beside it).
struct Capture {
  std::vector<std::uint64_t> rgbHashes;  // of every record's 8-bit RGB picture, 4229
  std::map<std::uint32_t, Kept> kept;    // the records asked for
};

inline Capture captureShow(const std::vector<std::uint32_t>& keep) {
  Capture c;
  const assets::DataFiles files =
      host::readDataFiles(fs::path(INTRO_EXECUTABLE).parent_path(), nullptr);
  std::uint32_t index = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    Kept k{std::vector<std::uint8_t>(view.picture.begin(), view.picture.end()),
           std::vector<std::uint8_t>(view.dac.begin(), view.dac.end())};
    const auto rgb = k.rgb();
    c.rgbHashes.push_back(fnv(rgb.data(), rgb.size()));
    if (std::find(keep.begin(), keep.end(), index) != keep.end()) c.kept[index] = std::move(k);
    ++index;
  });
  return c;
}

// A PNG read back with libpng, without any conversion.
struct PngFile {
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  int colourType = -1, bitDepth = 0;
  std::vector<std::uint8_t> pixels;  // rows without padding
  std::vector<png_color> palette;
  bool hasPhys = false;
  png_uint_32 physX = 0, physY = 0;
  int physUnit = -1;
};

inline PngFile readPng(const std::string& path) {
  PngFile out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    out.ok = false;
    return out;
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.colourType = png_get_color_type(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  png_bytepp rows = png_get_rows(png, info);
  for (std::uint32_t y = 0; y < out.height; ++y)
    out.pixels.insert(out.pixels.end(), rows[y], rows[y] + rowBytes);
  png_colorp pal = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &pal, &n) != 0) out.palette.assign(pal, pal + n);
  out.hasPhys = png_get_pHYs(png, info, &out.physX, &out.physY, &out.physUnit) != 0;
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  out.ok = true;
  return out;
}

}  // namespace testing_support
