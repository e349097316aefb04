// The export host's modes: a video of the show or a part of it (which says in one line what it
// wrote), one screenshot, the contact sheet, and the list of a video's chapters.
// Each runs the show on the virtual clock, so the pictures are the capture's records exactly and
// the work goes as fast as the machine allows.
#include "host/export/export.hpp"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/common/file_service.hpp"
#include "host/common/output_file.hpp"
#include "host/common/virtual_run.hpp"
#include "host/export/chapters.hpp"
#include "host/export/contact_sheet.hpp"
#include "host/export/picture.hpp"
#include "host/export/png_file.hpp"
#include "host/export/progress.hpp"
#include "host/export/screenshot.hpp"
#include "host/export/video.hpp"
#include "host/present/reduced_flashing.hpp"
#include "show/run.hpp"

namespace exporter {
namespace {

void requirePng(const std::string& path, const char* what, const char* example) {
  if (const std::string why = host::whyADirectory(path, example); !why.empty())
    throw host::UserError(std::string("cannot write ") + what + " " + path + ": " + why);
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // ".png" alone is a hidden file with no name (and no extension, as a name goes).
  const std::string name = std::filesystem::path(path).filename().string();
  std::string lowerName = name;
  std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowerName == ".png")
    throw host::UserError(std::string("cannot write ") + what + " " + path +
                          ": the name is only an extension; give the file a name before it, "
                          "like " +
                          (std::string(what) == "the contact sheet" ? "sheet" : "shot") + name);
  if (ext != ".png")
    throw host::UserError(std::string("cannot write ") + what + " " + path +
                          ": the name must end in .png");
}

// `left`: what the output leaves (host::OutputFile::leftBehind()); a pipe or a device may already
// hold part of a video.
int reportInterrupted(const std::string& what, const std::string& path,
                      const char* left = "no file was left behind") {
  std::fprintf(stderr, "intro: %s %s interrupted; %s\n", what.c_str(), path.c_str(), left);
  return 128 + host::interruptSignal();
}

// What an output that was never opened leaves: no file, or nothing in the pipe or device.
const char* notOpened(const std::string& path) {
  return host::OutputFile::willBeSeekable(path) ? "no file was left behind" : "nothing was written";
}

// Runs `work`; a user error becomes its one line on stderr and exit code 1, an interruption that
// came while the output waited (for a FIFO's reader, on a full pipe) the line of any other.
template <typename Work>
int reportingUserErrors(const std::string& what, const std::string& path, Work&& work) {
  try {
    return work();
  } catch (const host::Interrupted& e) {
    return reportInterrupted(what, path, e.left());
  } catch (const host::UserError& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    return 1;
  }
}

// "17.9 MB", "212 kB": the size of the file at `path`, or nothing when it is not a file (a pipe,
// a device).
std::string fileSize(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return "";
  const auto bytes = double(std::filesystem::file_size(path, ec));
  if (ec) return "";
  char text[32];
  if (bytes < 1e6)
    std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The one line a finished video, screenshot or contact sheet leaves: what was written where, and
// how long it took.
void reportWritten(const std::string& path, const std::string& what,
                   std::chrono::steady_clock::time_point start) {
  const std::string size = fileSize(path);
  std::fprintf(stderr, "intro: wrote %s: %s%s%s, in %.1f s\n",
               path == "-" ? "standard output" : path.c_str(), size.c_str(),
               size.empty() ? "" : ", ", what.c_str(), secondsSince(start));
}

// With --flashing reduced, the reduced-flashing filter, planned from a run of the show; every run
// of the show that renders a part of the video (one a thread) has its own filter on the one plan.
void addFlashingFilter(const host::Options& options, const assets::DataFiles& files,
                       VideoPlan& plan) {
  if (options.flashing != host::Flashing::reduced) return;
  std::shared_ptr<const present::FlashPlan> flashPlan =
      present::FlashPlan::of(present::showPictures(files));
  plan.filters.push_back([flashPlan]() -> std::unique_ptr<present::PictureFilter> {
    return std::make_unique<present::ReducedFlashing>(flashPlan);
  });
}

}  // namespace

int record(const host::Options& options) {
  const auto start = std::chrono::steady_clock::now();
  // The encoders of the stretches are opened and closed one after another on several threads.
  // glibc raises the size from which it maps a block on its own each time such a block is freed,
  // so that the next encoders' pictures would come from the threads' heaps and stay there when
  // freed; a fixed size keeps every picture mapped alone and given back at once.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  host::installInterruptHandlers();
  return reportingUserErrors("recording", options.output, [&] {
    VideoPlan plan = planVideo(options);
    const assets::DataFiles files = host::readDataFiles(options.dataDir);
    addFlashingFilter(options, files, plan);
    const std::uint32_t frames = plan.schedule.frameCount();
    ProgressLine progress("intro: recording " + options.output, frames);
    const auto written = renderShowVideo(options.output, plan, files,
                                         [&](std::uint32_t done) { progress.update(done); });
    progress.finish();
    reportWritten(written,
                  host::formatTime(plan.schedule.lengthNs()) + " long, " + std::to_string(frames) +
                      (frames == 1 ? " frame at " : " frames at ") +
                      std::to_string(plan.framesPerSecond) + " fps, " + std::to_string(plan.width) +
                      "x" + std::to_string(plan.height) +
                      (options.flashing == host::Flashing::reduced ? ", reduced flashing" : ""),
                  start);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(written, ec);
    if (!ec && plan.format->warningBytes > 0 && bytes > plan.format->warningBytes)
      std::fprintf(stderr,
                   "intro: warning: %s is larger than the %.0f MB that most chat sites and forums "
                   "take; a part of the show (--from, --to, --scene), a smaller --scale or a "
                   ".mp4 is smaller\n",
                   written.c_str(), double(plan.format->warningBytes) / 1e6);
    if (options.keepExisting) {
      // A name the program chose may have been taken meanwhile: the last line says where the
      // video went, in full.
      const auto where = std::filesystem::absolute(written, ec);
      std::fprintf(stderr, "intro: the show is in %s\n", ec ? written.c_str() : where.c_str());
    }
    return 0;
  });
}

int screenshot(const host::Options& options) {
  const auto start = std::chrono::steady_clock::now();
  host::installInterruptHandlers();
  return reportingUserErrors("screenshot", options.output, [&] {
    requirePng(options.output, "the screenshot", "shot.png");
    if (options.raw && options.scale)
      throw host::UserError("cannot write the screenshot " + options.output +
                            ": --raw is always 320x200 (leave out --scale)");
    host::OutputFile::checkWritable(options.output);
    const assets::DataFiles files = host::readDataFiles(options.dataDir);
    std::uint32_t index = 0;
    bool written = false;
    const host::RunEnd end =
        host::runVirtualShowUntilInterrupted(files, [&](const display::RetraceView& view, bool) {
          if (index++ != options.screenshotRetrace) return true;
          writeScreenshot(view, options.output, options.raw, options.scale.value_or(5));
          written = true;
          return false;
        });
    if (end == host::RunEnd::interrupted)
      return reportInterrupted("screenshot", options.output, notOpened(options.output));
    if (!written)
      throw host::UserError("cannot write the screenshot " + options.output + ": the show has " +
                            std::to_string(index) + " records, not " +
                            std::to_string(options.screenshotRetrace + 1));
    const std::uint32_t record = options.screenshotRetrace;
    const show::Step* step = show::stepAt(record);
    const PictureSize size = options.raw ? PictureSize{display::kWidth, display::kHeight}
                                         : aspectSize(options.scale.value_or(5));
    reportWritten(
        options.output,
        "record " + std::to_string(record) + " at " +
            host::formatTime(host::periodStartNs(record)) + " (" +
            (step == nullptr ? std::string("the final picture") : std::string(step->name)) + "), " +
            std::to_string(size.width) + "x" + std::to_string(size.height),
        start);
    return 0;
  });
}

int contactSheet(const host::Options& options) {
  const auto start = std::chrono::steady_clock::now();
  host::installInterruptHandlers();
  return reportingUserErrors("contact sheet", options.output, [&] {
    requirePng(options.output, "the contact sheet", "sheet.png");
    host::OutputFile::checkWritable(options.output);
    const int scale = options.scale.value_or(1);
    const assets::DataFiles files = host::readDataFiles(options.dataDir);
    auto kept = std::make_unique<std::array<KeptPicture, kSceneMoments.size()>>();
    std::uint32_t index = 0;
    std::size_t next = 0;
    const host::RunEnd end =
        host::runVirtualShowUntilInterrupted(files, [&](const display::RetraceView& view, bool) {
          if (index++ != kSceneMoments[next].record()) return true;
          std::copy(view.picture.begin(), view.picture.end(), (*kept)[next].picture.begin());
          std::copy(view.dac.begin(), view.dac.end(), (*kept)[next].dac.begin());
          return ++next != kSceneMoments.size();
        });
    if (end == host::RunEnd::interrupted)
      return reportInterrupted("contact sheet", options.output, notOpened(options.output));
    if (next != kSceneMoments.size())
      throw host::UserError("cannot write the contact sheet " + options.output +
                            ": the show ended before its last scene");
    // The labels use the show's own font, as the show read it.
    assets::FontTable font;
    assets::MemoryFileService(files).readInto(assets::kFontFileName, font.bytes);
    const RgbImage sheet = composeContactSheet(*kept, font, scale);
    writeWholeFile(options.output, encodeRgbPng(sheet.rgb, sheet.width, sheet.height));
    reportWritten(options.output,
                  std::to_string(kSceneMoments.size()) + " pictures, " +
                      std::to_string(sheet.width) + "x" + std::to_string(sheet.height),
                  start);
    return 0;
  });
}

int chapters(const host::Options& options) {
  const int fps = options.framesPerSecond.value_or(int{show::kRetracesPerSecond});
  const FrameSchedule schedule(options.clip, fps);
  std::fputs(chapterList(videoChapters(schedule), fps).c_str(), stdout);
  return host::printedToStandardOutput(0, "the chapters");
}

}  // namespace exporter
