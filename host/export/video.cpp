/*
 * Turns the command's options into a plan and then carries that plan out with the writer its
 * format names. planVideo comes first and throws host::UserError at the first thing it cannot
 * accept, before a frame is made; the plan it returns is what renderShowVideo takes. Formats
 * written in stretches go to the stretch encoder. The others share one pass over the show, in
 * which every record passes through a PlanPipeline and only the records that some frame shows
 * reach the writer, each with its number of frames.
 */
#include "host/export/video.hpp"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <filesystem>
#include <thread>

#include "host/common/output_file.hpp"
#include "host/common/virtual_run.hpp"
#include "host/export/ffmpeg.hpp"
#include "host/export/gif_writer.hpp"
#include "host/export/library_messages.hpp"
#include "host/export/picture.hpp"
#include "host/export/single_pass.hpp"
#include "host/export/stretches.hpp"
#include "show/run.hpp"

namespace exporter {
namespace {

// Does not return, so the code after a check in planVideo may rely on what was checked, such as a
// format that is not null.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw host::UserError("cannot record to " +
                        (path == "-" ? std::string("standard output") : path) + ": " + why);
}

// A name that is only an extension (".mp4", "videos/.gif"): a hidden file with no name, which is
// not what anybody means.
bool onlyAnExtension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  // ".mp4" is caught; "show.mp4" does not start with a dot, and ".show.mp4" has a second one, so
  // both pass, as does a lone ".".
  return name.size() > 1 && name[0] == '.' && name.find('.', 1) == std::string::npos;
}

// Runs the show up to the plan's last record and hands `writer` each record with its frames;
// returns the name written. Throws host::Interrupted, saying what is left, when interrupted.
template <typename Writer>
std::string renderInOnePass(Writer& writer, const VideoPlan& plan, const assets::DataFiles& files,
                            const Progress& progress) {
  std::uint32_t record = 0;
  const std::uint32_t last = plan.schedule.lastRecord();
  PlanPipeline pipeline(plan);
  const host::RunEnd end = host::runVirtualShowUntilInterrupted(
      files, [&](const display::RetraceView& view, bool final) {
        // The final picture goes by its own number, whatever the count of records has reached.
        const std::uint32_t number = final ? show::kFinalRecord : record;
        ++record;
        // Every record goes through the pipeline, so that a filter sees the show in order.
        const present::Picture& picture = pipeline.prepare(view, number);
        const FrameRange frames = plan.schedule.framesOf(number);
        // A record that falls between two frames has gone through the filters but is not written;
        // one that stays up for three frames is handed over once with a count of 3.
        if (!frames.empty()) {
          writer.addPicture(picture, frames.count());
          progress(frames.end);
        }
        // The count is already one ahead here: with a last record of 5, the call for record 5
        // leaves it at 6 and ends the run.
        return record <= last;
      });
  // The writer is either abandoned or finished, never both; the text from abandon() becomes the
  // message of the exception.
  if (end == host::RunEnd::interrupted) throw host::Interrupted(writer.abandon());
  return writer.finish();
}

// The processors the program may run on (taskset and cgroup sets leave out others, which
// hardware_concurrency still counts).
int availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  // Reached when the affinity call fails, as it does where the kernel's processor mask is larger
  // than cpu_set_t. hardware_concurrency may return 0 for unknown, hence at least 1.
  return int(std::max(1U, std::thread::hardware_concurrency()));
}

}  // namespace

PlanPipeline::PlanPipeline(const VideoPlan& plan) {
  for (const auto& make : plan.filters) {
    // The filters are held by pointer, so each stays at its address while the vector grows, and
    // filters_ is declared before pipeline_, so they outlive it.
    filters_.push_back(make());
    pipeline_.addFilter(*filters_.back());
  }
}

VideoPlan planVideo(const host::Options& options) {
  keepLibraryMessages();
  const std::string& path = options.output;
  if (const std::string why = host::whyADirectory(path, "show.mp4"); !why.empty())
    refuse(path, why);
  const VideoFormat* format = videoFormatFor(path);
  // Asked before the format is looked at: std::filesystem finds no extension in ".mp4", so the
  // later message would say the name has none.
  if (onlyAnExtension(path))
    refuse(path, "the name is only an extension; give the file a name before it, like show" +
                     std::filesystem::path(path).filename().string());
  if (path == "-")
    refuse(path,
           "the kind of video is chosen by the name's ending (" + videoExtensionList() +
               "), and \"-\" has none; give a file name, or for a pipe a FIFO named like show.mkv");
  if (format == nullptr) {
    const std::string ext = std::filesystem::path(path).extension().string();
    refuse(path, (ext.empty() ? std::string("the name has no extension")
                              : "unknown video type \"" + ext + "\"") +
                     " (use " + videoExtensionList() + ")");
  }
  const std::string what =
      std::string("the ") + format->description + " (" + format->extensions[0] + ")";
  if (options.purpose == host::Purpose::videoSite && format->layout != PictureLayout::yuv420) {
    std::string names;
    for (const VideoFormat& f : kVideoFormats)
      if (f.layout == PictureLayout::yuv420)
        names += std::string(names.empty() ? "" : " or ") + f.extensions[0];
    refuse(path, "--for video-site is for the " + names + " a video site takes, not " + what);
  }
  std::optional<int> scale = options.scale;
  if (scale && (*scale < 1 || *scale > 16))
    refuse(path, "scale " + std::to_string(*scale) + " is not from 1 to 16");
  // This and the --raw check below look at the scale the user gave; the default is filled in only
  // after them, or --raw would be refused for a scale nobody asked for.
  if (!format->scalable && scale) refuse(path, what + " is always 320x200 (leave out --scale)");
  if (options.raw && !format->rawAllowed)
    refuse(path, "--raw is for the animated PNG (.png) and the GIF (.gif); " + what +
                     (format->scalable ? " is 4:3 at --scale" : " is always 320x200"));
  if (options.raw && scale) refuse(path, "--raw is always 320x200 (leave out --scale)");
  if (options.threads && format->maxThreads == 1)
    refuse(path, "--threads does nothing with " + what +
                     ", which is made on one thread (leave out --threads)");
  const int fps = options.framesPerSecond.value_or(format->defaultFramesPerSecond);
  // At 50 frames a second a delay is 2 hundredths; 60 would need 1.67, which whole hundredths
  // cannot hold.
  if (fps > format->maxFramesPerSecond)
    refuse(path, what + " plays at most " + std::to_string(format->maxFramesPerSecond) +
                     " frames a second (its delays are in hundredths of a second, and browsers "
                     "slow down shorter ones): leave out --fps or give " +
                     std::to_string(format->maxFramesPerSecond));
  if (format->encoder != nullptr && avcodec_find_encoder_by_name(format->encoder) == nullptr)
    refuse(path, std::string("this FFmpeg has no ") + format->encoder + " encoder");
  if (format->muxer != nullptr && av_guess_format(format->muxer, nullptr, nullptr) == nullptr)
    refuse(path, std::string("this FFmpeg cannot write ") + format->muxer + " files");
  VideoPlan plan;
  plan.format = format;
  // An animated PNG without --scale gets 2, so 640x480; with --raw the scale stays empty and the
  // picture is 320x200.
  if (!scale && !options.raw && format->defaultScale > 0) scale = format->defaultScale;
  plan.scale = scale;
  if (scale) {
    const PictureSize size = aspectSize(*scale);
    plan.width = size.width;
    plan.height = size.height;
  } else {
    plan.width = display::kWidth;
    plan.height = display::kHeight;
  }
  plan.framesPerSecond = fps;
  plan.schedule = FrameSchedule(options.clip, fps);
  plan.threads = options.threads.value_or(availableProcessors());
  // Given --threads 4, both numbers are 4; without it, on 32 processors, threads is 32 and
  // settingsThreads is 14.
  plan.settingsThreads = options.threads.value_or(kSettingsThreads);
  plan.existing =
      options.keepExisting ? host::OutputFile::Existing::keep : host::OutputFile::Existing::replace;
  // A name the program chose for itself is checked when the file is made: it moves on to a free
  // one.
  if (plan.existing == host::OutputFile::Existing::keep) return plan;
  // A pipe, a device or a descriptor lets nothing be gone back into.
  if (format->needsSeekableOutput && !host::OutputFile::willBeSeekable(path))
    refuse(path, what +
                     " must go to a file, since it is completed by going back into it; a pipe "
                     "or a device can take a .mkv, a .webm or a .gif");
  host::OutputFile::checkWritable(path);
  return plan;
}

std::string renderShowVideo(const std::string& path, const VideoPlan& plan,
                            const assets::DataFiles& files, const Progress& progress) {
  av_log_set_level(AV_LOG_ERROR);  // the errors come back as codes and are said once, by us
  // There is no default case, so a compiler that warns of unhandled enumerators points at a new
  // kind of writer; at run time such a value falls through to the throw at the end.
  switch (plan.format->writer) {
    case VideoWriter::stretches:
      return encodeInStretches(path, plan, files, progress);
    case VideoWriter::onePass: {
      SinglePassWriter writer(path, plan, plan.threads);
      return renderInOnePass(writer, plan, files, progress);
    }
    case VideoWriter::gif: {
      GifWriter writer(path, plan);
      return renderInOnePass(writer, plan, files, progress);
    }
  }
  throw host::UserError("cannot record to " + path + ": no writer for this kind of video");
}

}  // namespace exporter
