// Writing the show, or a part of it, as a video file, on the virtual clock. The kind of file
// follows from its name (the table in video_formats.hpp):
//   .mp4   H.264 (libx264), Y'CbCr 4:2:0, BT.709 limited range tagged, 4:3 at --scale (default 5,
//          1600x1200), moov atom first (faststart) so browsers can start playing at once.
//   .mkv   lossless FFV1 at 320x200 with the 5:6 sample aspect; decoding gives back every
//          picture exactly (as 8-bit RGB, expanded from the DAC as the window does).
//   .webm  VP9 (libvpx), Y'CbCr 4:2:0, BT.709 tagged, 4:3 at --scale (default 5).
//   .png   animated PNG, 4:3 at --scale (default 2, 640x480), or the exact 320x200 pictures with
//          --raw; identical consecutive pictures become one frame with a longer delay.
//   .gif   GIF for short clips, sized as the animated PNG, at most 50 frames a second; each
//          picture's colour table is its frame's palette, so every colour is exact.
// Each frame shows the record that a display of the frame rate shows (frame_schedule.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/data_files.hpp"
#include "host/common/options.hpp"
#include "host/common/output_file.hpp"
#include "host/export/frame_schedule.hpp"
#include "host/export/video_formats.hpp"
#include "host/present/pipeline.hpp"

namespace exporter {

// What is known before any work: the kind of file, the picture size, the frames and how many
// threads may encode.
struct VideoPlan {
  const VideoFormat* format = nullptr;
  int width = 0;
  int height = 0;
  std::optional<int> scale;  // set when the picture is the 4:3 one at that scale
  int framesPerSecond = int{show::kRetracesPerSecond};
  FrameSchedule schedule{host::Clip{}, int{show::kRetracesPerSecond}};
  // The threads that may encode at once: --threads, or one for each processor the program may
  // run on.
  int threads = 1;
  // The threads each encoder's own settings are chosen for (stretches.hpp): --threads where it is
  // given, otherwise kSettingsThreads whatever the processors, since an encoder's threads change
  // the bytes it writes and the same command must give the same file on every machine.
  int settingsThreads = 1;
  // Whether a file that has the name when the video is complete is replaced, or kept while the
  // video takes the next free name (a name the program chose itself).
  host::OutputFile::Existing existing = host::OutputFile::Existing::replace;
  // The picture filters every picture goes through on its way into the file (host/present), in
  // order; each run of the show makes its own of each, since a filter may keep a history.
  std::vector<std::function<std::unique_ptr<present::PictureFilter>()>> filters;

  AVRational frameRate() const { return {framesPerSecond, 1}; }
  AVRational framePeriod() const { return {1, framesPerSecond}; }
};

// The presentation pipeline of one run of the show: the colour table to RGB and the plan's
// filters, its own of each.
class PlanPipeline {
 public:
  explicit PlanPipeline(const VideoPlan& plan);

  // The picture of record `record` (show::kFinalRecord for the final one).
  const present::Picture& prepare(const display::RetraceView& view, std::uint32_t record) {
    return pipeline_.prepare(view, record);
  }

 private:
  std::vector<std::unique_ptr<present::PictureFilter>> filters_;
  present::Pipeline pipeline_;
};

// Checks the name, the scale, --raw, the frame rate, the encoder and the container, and (unless
// the name is one the program chose, to keep clear of what is there) that the target can be
// written and, for a format completed by going back into the file, that it is a file; throws
// host::UserError naming what is wrong.
VideoPlan planVideo(const host::Options& options);

// Called on the rendering thread with the frames done so far, a few times a second at most.
using Progress = std::function<void(std::uint32_t framesDone)>;

// Renders the plan's frames into `path` on the virtual clock: in stretches on several threads
// where the format allows it (each thread with its own run of the show, all reading `files` at
// once), otherwise in one pass. Returns the name written (`path`, or the free name taken).
// Throws host::UserError, or host::Interrupted when an interrupt was requested
// (host::interruptRequested), which says what the output leaves (no file, nothing, or an
// incomplete stream in a pipe or device).
std::string renderShowVideo(const std::string& path, const VideoPlan& plan,
                            const assets::DataFiles& files, const Progress& progress);

}  // namespace exporter
