// Every name the file system takes is a name for a video, whatever FFmpeg would make of it: the
// program writes (and, for the .mp4's index, reads back) through its own output file, so a name
// whose first part holds a colon ("intro-2026-12-25T10:00:00+00:00.mp4"), one that starts with a
// protocol FFmpeg knows ("pipe:0/c.mp4", "file:...", "concat:..."), or one with "?", "#" or blanks
// is the file of that name, decoded back to the show's pictures. And a video needs one descriptor
// besides the standard three, as every output does.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "show/timeline.hpp"
#include "tests/support/export_files.hpp"

namespace {

using namespace testing_support;

// A second of the show: records 0 to 69.
constexpr std::uint32_t kRecords = 70;

struct Kind {
  const char* label;
  const char* extension;
  std::vector<std::string> arguments;  // besides --record NAME --to 1
};

const Kind kKinds[] = {
    {"mp4", ".mp4", {"--scale", "1"}},   {"webm", ".webm", {"--scale", "1"}}, {"mkv", ".mkv", {}},
    {"animated_png", ".png", {"--raw"}}, {"gif", ".gif", {"--raw"}},
};

// Names relative to the folder the program runs in, where FFmpeg's protocols would see them.
struct Name {
  const char* label;
  const char* folder;  // made first, or nullptr
  const char* stem;    // the extension is added
};

const Name kNames[] = {
    {"plain", nullptr, "show"},
    {"colons_in_the_first_part", nullptr, "intro-2026-12-25T10:00:00+00:00"},
    {"pipe_protocol_folder", "pipe:0", "pipe:0/c"},
    {"file_protocol", nullptr, "file:show"},
    {"concat_protocol", nullptr, "concat:a|b"},
    {"colon_folder_and_name", "data:", "data:/x:y"},
    {"question_mark", nullptr, "show?t=1"},
    {"hash", nullptr, "show#2"},
    {"blanks", nullptr, "the show  "},
    {"two_byte_characters_and_a_colon", nullptr, "\xc3\xa4:\xc3\xb6"},
};

// The first difference between the video at `file` and the show's records, or "".
std::string compareWithRecords(const Kind& kind, const std::string& file, const Capture& capture) {
  const std::string ext = kind.extension;
  // FFmpeg's tools are given the name with "file:" before it, so that they read it as a file.
  const std::string input = "file:" + file;
  if (ext == ".mp4" || ext == ".webm") {
    // Lossy: each frame close to its record (as the longer tests hold them), at 320x240.
    std::string problem;
    const std::uint32_t frames = readFrames(
        {"ffmpeg", "-v", "error", "-i", input, "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
        320 * 240 * 3 / 2, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
          if (!problem.empty() || n >= kRecords) return;
          const double db = psnr(yuvToRgb(f, 320, 240), capture.kept.at(n).scaledRgb(1));
          if (db < (ext == ".mp4" ? 35.0 : 30.0))
            problem = "frame " + std::to_string(n) + " is " + std::to_string(db) + " dB";
        });
    if (frames != kRecords) return std::to_string(frames) + " frames";
    return problem;
  }
  // Lossless: each frame is its record exactly. The GIF shows record j * 70 / 50 at frame j; the
  // animated PNG starts a frame where the picture changes.
  std::vector<std::uint32_t> records;
  if (ext == ".mkv")
    for (std::uint32_t r = 0; r < kRecords; ++r) records.push_back(r);
  if (ext == ".gif")
    for (std::uint32_t j = 0; j < 50; ++j) records.push_back(j * 70 / 50);
  if (ext == ".png") {
    const ApngFrames apng = readApngFrames(readText(file), 70);
    if (!apng.ok) return apng.problem;
    if (apng.length != kRecords) return "the frames last " + std::to_string(apng.length);
    records = apng.starts;
  }
  std::string problem;
  // The container is named, not guessed from the name ("show?t=1.png" is no image2 pattern).
  std::vector<std::string> argv{"ffmpeg", "-v", "error"};
  if (ext == ".png")
    for (const char* a : {"-f", "apng"}) argv.push_back(a);
  if (ext == ".gif")
    for (const char* a : {"-f", "gif"}) argv.push_back(a);
  argv.push_back("-i");
  argv.push_back(input);
  if (ext == ".png")
    for (const char* a : {"-fps_mode", "passthrough"}) argv.push_back(a);
  if (ext == ".gif")
    for (const char* a : {"-fps_mode", "cfr", "-r", "50"}) argv.push_back(a);
  for (const char* a : {"-f", "rawvideo", "-pix_fmt", "rgb24", "-"}) argv.push_back(a);
  const std::uint32_t frames =
      readFrames(argv, 64000 * 3, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
        if (!problem.empty() || n >= records.size()) return;
        if (fnv(f.data(), f.size()) != capture.rgbHashes[records[n]])
          problem = "frame " + std::to_string(n) + " is not record " + std::to_string(records[n]);
      });
  if (frames != records.size())
    return std::to_string(frames) + " frames, not " + std::to_string(records.size());
  return problem;
}

const Capture& theCapture() {
  static const Capture capture = [] {
    std::vector<std::uint32_t> keep;
    for (std::uint32_t r = 0; r < kRecords; ++r) keep.push_back(r);
    return captureShow(keep);
  }();
  return capture;
}

class VideoName : public ::testing::TestWithParam<Kind> {};

TEST_P(VideoName, IsTheFileOfThatNameAndHoldsTheShow) {
  const Kind& kind = GetParam();
  const Capture& capture = theCapture();
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.label);
    ScratchDir dir;
    if (name.folder != nullptr) fs::create_directory(dir.path() / name.folder);
    const std::string relative = std::string(name.stem) + kind.extension;
    Launch launch = launchOf({programPath(), "--record", relative, "--to", "1"});
    for (const auto& a : kind.arguments) launch.argv.push_back(a);
    launch.workingDir = dir.path().string();
    const Outcome o = run(launch);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(oneLineSaying(o, {"intro: wrote " + relative + ": "}), "");
    // The file under its name, and nothing else beside it.
    const fs::path where = dir.path() / relative;
    std::vector<std::string> expected{fs::path(relative).filename().string()};
    std::vector<std::string> seen;
    for (const auto& e : fs::directory_iterator(where.parent_path()))
      seen.push_back(e.path().filename().string());
    EXPECT_EQ(seen, expected);
    if (!fs::is_regular_file(where)) continue;
    if (std::string(kind.extension) == ".mp4") {
      // The index before the pictures: the program moved it to the front.
      const std::string bytes = readText(where.string());
      EXPECT_EQ(bytes.substr(4, 4), "ftyp");
      EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    }
    EXPECT_EQ(compareWithRecords(kind, where.string(), capture), "");
  }
}

// One descriptor besides the standard three (the least the program can be started with) is
// enough for every kind of video.
TEST_P(VideoName, NeedsOneDescriptorBesidesTheStandardOnes) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' runtime makes pipes of its own, which a limit this small refuses.
  GTEST_SKIP() << "a sanitizer build needs descriptors of its own";
#endif
  const Kind& kind = GetParam();
  ScratchDir dir;
  const std::string target = dir / (std::string("show") + kind.extension);
  Launch launch = launchOf({programPath(), "--record", target, "--to", "1"});
  for (const auto& a : kind.arguments) launch.argv.push_back(a);
  launch.limits = {{RLIMIT_NOFILE, 4}};
  const Outcome o = run(launch);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(oneLineSaying(o, {"intro: wrote " + target + ": "}), "");
  EXPECT_EQ(dir.names(), std::vector<std::string>{fs::path(target).filename().string()});
  EXPECT_EQ(compareWithRecords(kind, target, theCapture()), "");
}

INSTANTIATE_TEST_SUITE_P(EachKind, VideoName, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
