// Writing the show as a video file with FFmpeg's libraries, one frame per retrace at 70 frames a
// second. The kind of file follows from its name:
//   .mp4   H.264 (libx264), Y'CbCr 4:2:0, BT.709 limited range tagged, 4:3 at --scale (default 5,
//          1600x1200), moov atom first (faststart) so browsers can start playing at once.
//   .mkv   lossless FFV1 at 320x200 with the 5:6 sample aspect; decoding gives back every
//          picture exactly (as 8-bit RGB, expanded from the DAC as the window does).
//   .webm  VP9 (libvpx), Y'CbCr 4:2:0, BT.709 tagged, 4:3 at --scale (default 5).
//   .png   animated PNG: 320x200 RGB with the 5:6 aspect in pHYs (or 4:3 at --scale); identical
//          consecutive pictures become one frame with a longer delay, in 1/70 s steps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "host/common/output_file.hpp"
#include "show/timeline.hpp"

namespace exporter {

enum class VideoKind { mp4, mkv, webm, apng };

// The kind for a file name (by its extension, in any case), or nothing when it has none of them.
std::optional<VideoKind> videoKindFor(const std::string& path);
const char* videoKindName(VideoKind kind);

// What is known before any work: the picture size and whether the encoders are in this build.
struct VideoPlan {
  VideoKind kind = VideoKind::mp4;
  int width = 0;
  int height = 0;
  std::optional<int> scale;  // set when the picture is the 4:3 one at that scale
  // Whether a file that has the name when the video is complete is replaced, or kept while the
  // video takes the next free name.
  host::OutputFile::Existing existing = host::OutputFile::Existing::replace;
};

// Checks the name, the scale, the encoders and (unless the name is one to keep clear of) that
// the target can be written; throws host::UserError naming what is wrong.
VideoPlan planVideo(const std::string& path, std::optional<int> scale,
                    host::OutputFile::Existing existing = host::OutputFile::Existing::replace);

// Every retrace is one frame; the final picture then stays for the closing delay.
inline constexpr std::uint32_t kVideoFrames =
    show::kShowRetraces + show::closingDelayFrames(show::kRetracesPerSecond);

// Renders the whole show into `path` as `plan` says, on the virtual clock. The .mp4 and .webm are
// encoded in independent stretches of about 256 frames, a few at once (each with its own encoder
// and its own run of the show, all reading `files` at the same time, so `files` must allow that),
// joined in order into one stream; the other kinds are encoded in one pass. `progress` is called on
// this thread with the frames done so far, a few times a second at most. Returns the name written
// (`path`, or the free name taken), or nothing, leaving no file, when an interrupt was requested
// (host::interruptRequested). Throws host::UserError, or host::Interrupted when the interrupt came
// while a write waited.
std::optional<std::string> renderShowVideo(
    const std::string& path, const VideoPlan& plan, const assets::DataFiles& files,
    const std::function<void(std::uint32_t framesDone)>& progress);

// How many threads encode stretches of a .mp4 or .webm at once on this machine.
int stretchThreads(const VideoPlan& plan);

// One encoder and the container, fed one picture at a time.
class VideoWriter {
 public:
  // Opens the temporary file beside `path`, the encoder and the container. Throws
  // host::UserError.
  VideoWriter(const std::string& path, const VideoPlan& plan);
  ~VideoWriter();  // removes the temporary unless finish() succeeded
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Shows `view` for `frames` frame periods (1/70 s each).
  void addPicture(const display::RetraceView& view, std::uint32_t frames = 1);
  // Drains the encoder, completes the file and renames it over `path`; returns the name written.
  // Throws host::UserError.
  std::string finish();
  // Stops without a file (the temporary is removed).
  void abandon();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace exporter
