// Helpers of the export tests: the program run in a scratch folder, the expected pictures taken
// from a capture of the same build, PNG files read back, and FFmpeg's command-line tools (each
// run through the one child-process runner, their messages kept).
#pragma once

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// One chapter as ffprobe reads it: its times in seconds and its title.
struct ProbedChapter {
  double start = 0;
  double end = 0;
  std::string title;
};

inline std::vector<ProbedChapter> probeChapters(const std::string& file) {
  const std::string text =
      runText({"ffprobe", "-v", "error", "-show_chapters", "-of", "compact=p=0", file});
  std::vector<ProbedChapter> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    ProbedChapter c;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) {
      const auto eq = field.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = field.substr(0, eq);
      const std::string value = field.substr(eq + 1);
      if (key == "start_time") c.start = std::stod(value);
      if (key == "end_time") c.end = std::stod(value);
      if (key == "tag:title") c.title = value;
    }
    out.push_back(c);
  }
  return out;
}

// The file's tags and its streams', as ffprobe names them ("format:title", "stream:ENCODER"),
// in lower case.
inline std::map<std::string, std::string> probeTags(const std::string& file) {
  std::map<std::string, std::string> out;
  for (const char* where : {"format", "stream"}) {
    const std::string text = runText({"ffprobe", "-v", "error", "-show_entries",
                                      std::string(where) + "_tags", "-of", "default=nw=1", file});
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos || line.rfind("TAG:", 0) != 0) continue;
      std::string key = line.substr(4, eq - 4);
      std::transform(key.begin(), key.end(), key.begin(),
                     [](unsigned char ch) { return char(std::tolower(ch)); });
      out[std::string(where) + ":" + key] = line.substr(eq + 1);
    }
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

// Reads raw frames of `frameBytes` from what `argv` writes and hands each to `onFrame`; returns
// the count. The tool's messages go to the test's output.
template <typename F>
inline std::uint32_t readFrames(const std::vector<std::string>& argv, std::size_t frameBytes,
                                F onFrame) {
  Launch launch = launchOf({"/usr/bin/env"});
  launch.argv.insert(launch.argv.end(), argv.begin(), argv.end());
  std::vector<std::uint8_t> frame(frameBytes);
  std::size_t fill = 0;
  std::uint32_t n = 0;
  launch.stdoutSink = [&](const char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t take = std::min(size, frameBytes - fill);
      std::memcpy(frame.data() + fill, data, take);
      fill += take;
      data += take;
      size -= take;
      if (fill == frameBytes) {
        onFrame(n++, frame);
        fill = 0;
      }
    }
  };
  const Outcome o = run(launch);
  if (!o.err.empty()) std::fprintf(stderr, "%s: %s", argv[0].c_str(), o.err.c_str());
  return n;
}

// BT.709 limited range back to 8-bit RGB, as a player does.
inline std::vector<std::uint8_t> yuvToRgb(const std::vector<std::uint8_t>& yuv, int w, int h) {
  std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
  const std::uint8_t* yp = yuv.data();
  const std::uint8_t* up = yp + std::size_t(w) * h;
  const std::uint8_t* vp = up + std::size_t(w / 2) * (h / 2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double Y = (yp[std::size_t(y) * w + x] - 16) / 219.0;
      const double Cb = (up[std::size_t(y / 2) * (w / 2) + x / 2] - 128) / 224.0;
      const double Cr = (vp[std::size_t(y / 2) * (w / 2) + x / 2] - 128) / 224.0;
      const double r = Y + 1.5748 * Cr;
      const double g = Y - 0.1873 * Cb - 0.4681 * Cr;
      const double b = Y + 1.8556 * Cb;
      const double c[3] = {r, g, b};
      for (int k = 0; k < 3; ++k)
        rgb[(std::size_t(y) * w + x) * 3 + k] =
            std::uint8_t(std::lround(std::clamp(c[k], 0.0, 1.0) * 255.0));
    }
  }
  return rgb;
}

inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  const double mse = sum / double(a.size());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The frames of an animated PNG from its chunks: each frame's start and the whole length in frame
// periods of 1/fps s (every delay must be a whole number of them), the frame count acTL declares,
// and pHYs.
struct ApngFrames {
  bool ok = false;
  std::string problem;
  std::vector<std::uint32_t> starts;
  std::uint32_t length = 0;
  std::uint32_t declared = 0;
  bool hasPhys = false;
  std::uint32_t physX = 0, physY = 0;
  int physUnit = -1;
};

inline ApngFrames readApngFrames(const std::string& bytes, std::uint32_t fps) {
  ApngFrames out;
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
           (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
  };
  const auto be16 = [&](std::size_t at) {
    return std::uint32_t((std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]));
  };
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = be32(at);
    const std::string type = bytes.substr(at + 4, 4);
    if (type == "acTL") out.declared = be32(at + 8);
    if (type == "pHYs") {
      out.hasPhys = true;
      out.physX = be32(at + 8);
      out.physY = be32(at + 12);
      out.physUnit = std::uint8_t(bytes[at + 16]);
    }
    if (type == "fcTL") {
      const std::uint32_t num = be16(at + 8 + 20);
      const std::uint32_t den = be16(at + 8 + 22);
      if (den == 0 || (num * fps) % den != 0) {
        out.problem = "delay " + std::to_string(num) + "/" + std::to_string(den) +
                      " is not a whole number of frames";
        return out;
      }
      out.starts.push_back(out.length);
      out.length += num * fps / den;
    }
    at += 12 + length;
  }
  out.ok = true;
  return out;
}

}  // namespace testing_support
