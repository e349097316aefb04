// Videos made for sharing, end to end: 60 and 50 frames a second, parts of the show, the GIF, the
// aspect-correct animated PNG, the line a finished export leaves, and the picture stream kept off
// a terminal. Each output is decoded with FFmpeg's tools and its frames compared with the
// records of a capture of the same build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <map>
#include <memory>
#include <regex>

#include "host/export/picture.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"
#include "show/timeline.hpp"
#include "tests/support/export_files.hpp"

namespace {

using namespace testing_support;

// One line on standard error, and what it says of the file.
struct Summary {
  bool ok = false;
  std::string path, length, size;
  std::uint32_t frames = 0;
  int fps = 0;
  int width = 0, height = 0;
};

Summary summaryOf(const std::string& err) {
  static const std::regex line(
      "intro: wrote (.+): ([0-9.]+ [kM]B), ([0-9]+:[0-9]{2}\\.[0-9]{2}) long, ([0-9]+) frames at "
      "([0-9]+) fps, ([0-9]+)x([0-9]+), in [0-9]+\\.[0-9] s\n");
  std::smatch m;
  Summary s;
  if (!std::regex_match(err, m, line)) return s;
  s.ok = true;
  s.path = m[1];
  s.size = m[2];
  s.length = m[3];
  s.frames = std::uint32_t(std::stoul(m[4]));
  s.fps = std::stoi(m[5]);
  s.width = std::stoi(m[6]);
  s.height = std::stoi(m[7]);
  return s;
}

struct LosslessCase {
  const char* label;
  const char* args;
  int fps;
  std::uint32_t firstRecord;  // of the part
  std::uint32_t frames;       // the cadence's count
  std::uint32_t showFrames;   // of them, those before the closing delay
  const char* length;         // as the summary says it
};

// The frame counts are the cadence's: ceil(periods * fps / 70) for the records, then the closing
// delay's 7.69 s in frames at that rate (or what of it the part holds).
const LosslessCase kLosslessCases[] = {
    {"whole_show_at_60", "--fps 60", 60, 0, 3624 + 461, 3624, "1:08.08"},
    {"whole_show_at_50", "--fps 50", 50, 0, 3020 + 384, 3020, "1:08.08"},
    {"records_2493_to_2599", "--from r2493 --to r2600", 70, 2493, 107, 107, "0:01.53"},
    {"five_seconds_at_60", "--from 35.7 --to 0:40.7 --fps 60", 60, 2499, 300, 300, "0:05.00"},
    {"the_grid_at_50", "--scene grid --fps 50", 50, show::sceneByKey("grid")->firstRecord, 286, 286,
     "0:05.72"},
    {"into_the_closing_delay_at_60", "--from 1:00 --fps 60", 60, 4200, 24 + 461, 24, "0:08.08"},
    {"the_closing_delay_only", "--from 65 --fps 60", 60, 4228, 185, 0, "0:03.08"},
};

class LosslessPart : public ::testing::TestWithParam<LosslessCase> {};

TEST_P(LosslessPart, HasTheCadencesFramesEachTheRecordItPicks) {
  const LosslessCase& c = GetParam();
  static const Capture capture = captureShow({});
  ScratchDir dir;
  const RunResult r = runIntro(std::string("--record part.mkv ") + c.args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"part.mkv"});
  const Summary s = summaryOf(r.err);
  ASSERT_TRUE(s.ok) << "not the one summary line: " << r.err;
  EXPECT_EQ(s.path, "part.mkv");
  EXPECT_EQ(s.frames, c.frames);
  EXPECT_EQ(s.fps, c.fps);
  EXPECT_EQ(s.length, c.length);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 200);
  auto info = probe(dir / "part.mkv");
  EXPECT_EQ(info["r_frame_rate"], std::to_string(c.fps) + "/1");
  // Frame j shows the record up j / fps s after the part's start: record A + floor(j * 70 /
  // fps), and the final record through the closing delay.
  std::uint32_t firstBad = UINT32_MAX;
  std::uint32_t lastRecord = 0;
  const std::uint32_t frames = readFrames(
      {"ffmpeg", "-v", "error", "-i", dir / "part.mkv", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
      64000 * 3, [&](std::uint32_t j, const std::vector<std::uint8_t>& f) {
        const std::uint32_t record =
            j < c.showFrames ? c.firstRecord + j * 70 / std::uint32_t(c.fps) : show::kFinalRecord;
        lastRecord = record;
        if (firstBad == UINT32_MAX && fnv(f.data(), f.size()) != capture.rgbHashes[record])
          firstBad = j;
      });
  EXPECT_EQ(frames, c.frames);
  EXPECT_EQ(firstBad, UINT32_MAX) << "first frame that differs from its record: " << firstBad;
  if (c.showFrames == c.frames) {
    EXPECT_LT(lastRecord, show::kFinalRecord);
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, LosslessPart, ::testing::ValuesIn(kLosslessCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CompressedPart, StartsAndEndsOnTheRecordsAskedForAtSixtyFramesASecond) {
  // The grid at 60: 343 frames; frame 6 shows the grid's record 7 (its record 6 is the one left
  // out), and the last frame, 342, its last record, 399.
  const std::uint32_t grid = show::sceneByKey("grid")->firstRecord;
  const std::vector<std::uint32_t> frames{0, 6, 342};
  const std::vector<std::uint32_t> records{grid, grid + 7, grid + 399};
  const Capture capture = captureShow(records);
  for (const char* name : {"grid.mp4", "grid.webm"}) {
    SCOPED_TRACE(name);
    const bool mp4 = std::string(name) == "grid.mp4";
    ScratchDir dir;
    const RunResult r = runIntro(
        std::string("--record ") + name + " --scene 5 --fps 60 --scale 2 --threads 2", dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Summary s = summaryOf(r.err);
    ASSERT_TRUE(s.ok) << r.err;
    EXPECT_EQ(s.frames, 343U);
    auto info = probe(dir / name, {"-count_packets"});
    EXPECT_EQ(info["r_frame_rate"], "60/1");
    EXPECT_EQ(info["nb_read_packets"], "343");
    EXPECT_EQ(info["width"], "640");
    std::string select;
    for (auto f : frames)
      select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(f) + ")";
    std::size_t next = 0;
    const std::uint32_t got = readFrames(
        {"ffmpeg", "-v", "error", "-i", dir / name, "-vf", "select=" + select, "-fps_mode",
         "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
        640 * 480 * 3 / 2, [&](std::uint32_t, const std::vector<std::uint8_t>& f) {
          const double db =
              psnr(yuvToRgb(f, 640, 480), capture.kept.at(records[next]).scaledRgb(2));
          EXPECT_GT(db, mp4 ? 35.0 : 30.0) << "frame " << frames[next] << ": " << db << " dB";
          ++next;
        });
    EXPECT_EQ(got, frames.size());
  }
}

// GIF blocks: each frame's delay in hundredths of a second, and whether it loops.
struct GifDelays {
  bool ok = false;
  std::vector<std::uint32_t> delays;
  int width = 0, height = 0;
};

GifDelays readGifDelays(const std::string& bytes) {
  GifDelays g;
  auto u8 = [&](std::size_t at) { return std::uint32_t(std::uint8_t(bytes.at(at))); };
  auto u16 = [&](std::size_t at) { return u8(at) | (u8(at + 1) << 8); };
  if (bytes.substr(0, 6) != "GIF89a") return g;
  g.width = int(u16(6));
  g.height = int(u16(8));
  std::size_t at = 13;
  if (u8(10) & 0x80) at += 3U << ((u8(10) & 7) + 1);
  auto skipSubBlocks = [&] {
    while (u8(at) != 0) at += u8(at) + 1;
    ++at;
  };
  for (;;) {
    const std::uint32_t kind = u8(at++);
    if (kind == 0x3B) break;
    if (kind == 0x21) {
      if (u8(at++) == 0xF9) g.delays.push_back(u16(at + 2));
      skipSubBlocks();
    } else if (kind == 0x2C) {
      const std::uint32_t flags = u8(at + 8);
      at += 9;
      if (flags & 0x80) at += 3U << ((flags & 7) + 1);
      ++at;
      skipSubBlocks();
    } else {
      return g;
    }
  }
  g.ok = true;
  return g;
}

TEST(Gif, DecodesToExactlyTheRecordsColoursAtFiftyFramesASecond) {
  const show::Step& grid = *show::sceneByKey("grid");
  const Capture capture = captureShow({});
  ScratchDir dir;
  const RunResult r = runIntro("--record grid.gif --scene grid --scale 1", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Summary s = summaryOf(r.err);
  ASSERT_TRUE(s.ok) << r.err;
  EXPECT_EQ(s.fps, 50);
  EXPECT_EQ(s.frames, 286U);
  const GifDelays gif = readGifDelays(readText(dir / "grid.gif"));
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 240);
  // Each picture's start in frames of 1/50 s (two hundredths each), from the delays.
  std::vector<std::uint32_t> starts;
  std::uint32_t hundredths = 0;
  for (std::uint32_t d : gif.delays) {
    ASSERT_EQ(d % 2, 0U) << "a delay of " << d << " hundredths";
    starts.push_back(hundredths / 2);
    hundredths += d;
  }
  EXPECT_EQ(hundredths, 286U * 2);
  // Frame j of the part at 50 shows record first + floor(j * 7 / 5); each picture decodes to the
  // 4:3 picture of the record its start shows, every pixel exactly.
  auto recordAt = [&](std::uint32_t frame) { return grid.firstRecord + frame * 70 / 50; };
  std::vector<std::uint32_t> records;
  for (std::uint32_t start : starts) records.push_back(recordAt(start));
  const Capture kept = captureShow(records);
  std::uint32_t firstBad = UINT32_MAX;
  const std::uint32_t decoded =
      readFrames({"ffmpeg", "-v", "error", "-i", dir / "grid.gif", "-fps_mode", "passthrough", "-f",
                  "rawvideo", "-pix_fmt", "rgb24", "-"},
                 320 * 240 * 3, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
                   if (n >= records.size() || firstBad != UINT32_MAX) return;
                   if (f != kept.kept.at(records[n]).scaledRgb(1)) firstBad = n;
                 });
  EXPECT_EQ(decoded, starts.size());
  EXPECT_EQ(firstBad, UINT32_MAX) << "picture " << firstBad << " differs from record "
                                  << records[firstBad == UINT32_MAX ? 0 : firstBad];
  // Repeated pictures are merged, never a changed one: each frame whose record looks different
  // from the frame before's starts a picture.
  std::size_t next = 0;
  for (std::uint32_t j = 1; j < 286; ++j) {
    while (next < starts.size() && starts[next] < j) ++next;
    if (capture.rgbHashes[recordAt(j)] != capture.rgbHashes[recordAt(j - 1)]) {
      ASSERT_TRUE(next < starts.size() && starts[next] == j) << "frame " << j << " is not shown";
    }
  }
}

TEST(Gif, OfTheWholeShowIsWrittenWithAWarningThatItIsLarge) {
  ScratchDir dir;
  const RunResult r = runIntro("--record show.gif", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lineEnd = r.err.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << r.err;
  const Summary s = summaryOf(r.err.substr(0, lineEnd + 1));
  ASSERT_TRUE(s.ok) << r.err;
  EXPECT_EQ(s.frames, 3404U);  // the whole show at 50 a second
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(r.err.substr(lineEnd + 1, 31), "intro: warning: show.gif is lar") << r.err;
  EXPECT_NE(r.err.find("a part of the show (--from, --to, --scene)"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  auto info = probe(dir / "show.gif");
  EXPECT_EQ(info["codec_name"], "gif");
  EXPECT_EQ(info["width"], "640");
}

TEST(AnimatedPng, Is4To3ByDefaultWithSquarePixelsThatFfmpegReadsAlike) {
  const show::Step& palette = *show::sceneByKey("palette");
  ScratchDir dir;
  const RunResult r = runIntro("--record palette.png --scene palette --fps 50", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ApngFrames apng = readApngFrames(readText(dir / "palette.png"), 50);
  ASSERT_TRUE(apng.ok) << apng.problem;
  EXPECT_EQ(apng.length, 358U);  // ceil(500 * 50 / 70)
  EXPECT_TRUE(apng.hasPhys);
  EXPECT_EQ(apng.physX, apng.physY);
  auto info = probe(dir / "palette.png");
  EXPECT_EQ(info["width"], "640");
  EXPECT_EQ(info["height"], "480");
  EXPECT_EQ(info["sample_aspect_ratio"], "1:1");
  std::vector<std::uint32_t> records;
  for (std::uint32_t start : apng.starts) records.push_back(palette.firstRecord + start * 7 / 5);
  const Capture kept = captureShow(records);
  std::uint32_t firstBad = UINT32_MAX;
  const std::uint32_t decoded =
      readFrames({"ffmpeg", "-v", "error", "-i", dir / "palette.png", "-fps_mode", "passthrough",
                  "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                 640 * 480 * 3, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
                   if (n < records.size() && firstBad == UINT32_MAX &&
                       f != kept.kept.at(records[n]).scaledRgb(2))
                     firstBad = n;
                 });
  EXPECT_EQ(decoded, apng.starts.size());
  EXPECT_EQ(firstBad, UINT32_MAX) << "frame " << firstBad << " differs from its record";
}

// The 8-bit RGB hash of each record of the title card as the pipeline shows it with reduced
// flashing, and the plan.
struct ReducedTitle {
  std::shared_ptr<const present::FlashPlan> plan;
  std::map<std::uint32_t, std::uint64_t> rgbHashes;
};

ReducedTitle reducedTitle() {
  const show::Step& title = *show::sceneByKey("title");
  const assets::DataFiles files =
      host::readDataFiles(fs::path(INTRO_EXECUTABLE).parent_path(), nullptr);
  ReducedTitle out;
  out.plan = present::FlashPlan::of(present::showPictures(files));
  present::ReducedFlashing filter(out.plan);
  present::Pipeline pipeline;
  pipeline.addFilter(filter);
  std::vector<std::uint8_t> rgb(64000 * 3);
  std::uint32_t record = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    const std::uint32_t r = record++;
    if (r >= title.endRecord()) throw show::StopShow{};
    exporter::expandToRgb(pipeline.prepare(view, r), rgb);
    out.rgbHashes[r] = fnv(rgb.data(), rgb.size());
  });
  return out;
}

// With reduced flashing the animated PNG of the title card is the reduced pictures, exactly, and
// the GIF's strobe is a steady grey: the filter reaches the one-pass writers of a part.
TEST(ReducedFlashing, TheAnimatedPngAndTheGifOfTheTitleCardShowTheReducedPictures) {
  const show::Step& title = *show::sceneByKey("title");
  const ReducedTitle reduced = reducedTitle();
  ASSERT_EQ(reduced.plan->stretches().size(), 1U);
  ScratchDir dir;
  RunResult r = runIntro("--record title.png --raw --scene title --flashing reduced", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(", 320x200, reduced flashing, in "), std::string::npos) << r.err;
  const ApngFrames apng = readApngFrames(readText(dir / "title.png"), 70);
  ASSERT_TRUE(apng.ok) << apng.problem;
  EXPECT_EQ(apng.length, title.lengthRecords);
  std::uint32_t firstBad = UINT32_MAX, touched = 0;
  const std::uint32_t decoded = readFrames(
      {"ffmpeg", "-v", "error", "-i", dir / "title.png", "-fps_mode", "passthrough", "-f",
       "rawvideo", "-pix_fmt", "rgb24", "-"},
      64000 * 3, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
        if (n >= apng.starts.size()) return;
        const std::uint32_t record = title.firstRecord + apng.starts[n];
        if (reduced.plan->touches(record)) ++touched;
        if (firstBad == UINT32_MAX && fnv(f.data(), f.size()) != reduced.rgbHashes.at(record))
          firstBad = n;
      });
  EXPECT_EQ(decoded, apng.starts.size());
  // Frames that start in the stretch the filter touches (where the grey holds steady, pictures
  // that repeat are one frame).
  EXPECT_GT(touched, 100U);
  EXPECT_EQ(firstBad, UINT32_MAX) << "frame " << firstBad << " is not its reduced picture";

  r = runIntro("--record title.gif --scene title --scale 1 --flashing reduced", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const GifDelays gif = readGifDelays(readText(dir / "title.gif"));
  ASSERT_TRUE(gif.ok);
  // The picture up at 4 s, inside the strobe: at 50 frames a second, frame 200; its background
  // is the steady grey of half the light.
  std::uint32_t hundredths = 0, shown = 0;
  for (std::uint32_t d : gif.delays) {
    if (hundredths + d > 400) break;
    hundredths += d;
    ++shown;
  }
  std::vector<std::uint8_t> strobe;
  readFrames({"ffmpeg", "-v", "error", "-i", dir / "title.gif", "-fps_mode", "passthrough", "-f",
              "rawvideo", "-pix_fmt", "rgb24", "-"},
             320 * 240 * 3, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
               if (n == shown) strobe = f;
             });
  // (Each picture of the GIF has at most 256 colours: a reduced one with more takes the nearest.)
  ASSERT_FALSE(strobe.empty());
  EXPECT_NEAR(strobe[0], 188, 4);
  EXPECT_EQ(strobe[1], strobe[0]);
  EXPECT_EQ(strobe[2], strobe[0]);
}

// Starts the program with its standard output (and input) on a new terminal and its standard
// error into `errFile`; returns what it wrote to the terminal and its exit code.
std::pair<std::string, int> onATerminal(const std::vector<std::string>& args, const fs::path& dir,
                                        const std::string& errFile) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {"", -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    // The terminal becomes the child's own, so that /dev/tty names it.
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(126);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(INTRO_EXECUTABLE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(INTRO_EXECUTABLE, argv.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, std::size_t(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

TEST(Capture, RefusesToPourThePictureStreamIntoATerminal) {
  // Standard output, and names that lead to the terminal.
  for (const char* target : {"-", "/dev/stdout", "/dev/tty"}) {
    SCOPED_TRACE(target);
    ScratchDir dir;
    const std::string errFile = dir / "err.txt";
    const auto [terminal, exitCode] = onATerminal({"--capture", target}, dir.path(), errFile);
    const std::string err = readText(errFile);
    EXPECT_EQ(exitCode, 2) << err;
    EXPECT_EQ(terminal, "");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("intro: not writing the picture stream to a terminal"), std::string::npos)
        << err;
  }
}

}  // namespace
