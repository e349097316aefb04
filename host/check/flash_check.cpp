#include "host/check/flash_check.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/common/file_service.hpp"
#include "host/common/output_file.hpp"
#include "host/common/virtual_run.hpp"
#include "host/present/flash_analyser.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

namespace check {
namespace {

// The exit code of a check that fails: apart from 1, which says that the check could not be
// run or its report could not be written, as for every mode.
constexpr int kFails = 3;

// A count of transitions as flashes: two transitions are one flash.
std::string flashes(int transitions) {
  std::string s = std::to_string(transitions / 2);
  if (transitions % 2 != 0) s += ".5";
  return s;
}

std::string share(double part) {
  return std::to_string(static_cast<int>(part * 100 + 0.5)) + "%";
}

// What plays at `record`: the scene, or the pause after one, or the closing picture.
std::string sceneAt(std::uint32_t record) {
  const show::Step* step = show::stepAt(record);
  if (step == nullptr) return "Closing picture";
  if (!step->isPause()) return std::string(step->name);
  const show::Step* before = show::stepAt(step->firstRecord - 1);
  return "Pause after " + std::string(before->name);
}

// Flashes with the share of the picture that has them.
std::string kindCounts(int transitions, double part) {
  if (transitions == 0) return "0";
  return flashes(transitions) + " (" + share(part) + ")";
}

// A signal that asked the program to stop ends the check without a verdict.
int interrupted() {
  std::fprintf(stderr, "intro: the flash check was interrupted; it gives no verdict\n");
  return 128 + host::interruptSignal();
}

// The verdict's exit code once the whole report is on standard output; 1 when it could not be
// printed, 128 + N when signal N came while it was.
int reported(int verdict) {
  // A write that waited on a full pipe and was ended by the signal is the interruption, not a
  // failure to write.
  if (std::fflush(stdout) != 0 && host::interruptRequested()) return interrupted();
  const int code = host::printedToStandardOutput(verdict, "the flash check's report");
  if (host::interruptRequested()) return interrupted();
  return code;
}

}  // namespace

int checkFlashes(const host::Options& options) {
  const assets::DataFiles files = host::readDataFiles(options.dataDir);
  const bool reduced = options.flashing == host::Flashing::reduced;
  present::Pipeline pipeline;
  std::unique_ptr<present::ReducedFlashing> filter;
  if (reduced) {
    // The plan is a run of the show of its own, which a signal stops as it stops the check.
    const present::PictureSource show = present::showPictures(files);
    filter = std::make_unique<present::ReducedFlashing>(
        present::FlashPlan::of([&](const present::PictureVisitor& visit) {
          show([&](const present::Picture& p) { return !host::interruptRequested() && visit(p); });
        }));
    if (host::interruptRequested()) return interrupted();
    pipeline.addFilter(*filter);
  }
  present::FlashAnalyser analyser;
  std::vector<present::FlashCounts> counts;
  const host::RunEnd end =
      host::runVirtualShowUntilInterrupted(files, [&](const display::RetraceView& view, bool) {
        const auto record = static_cast<std::uint32_t>(counts.size());
        counts.push_back(analyser.add(pipeline.prepare(view, record)));
        return true;
      });
  if (end == host::RunEnd::interrupted) return interrupted();

  errno = 0;
  std::printf(
      "intro: flashes of the show with flashing %s (%zu pictures at 70 a second), general and "
      "red, counted over a quarter of the picture or more, in brackets the share of the picture "
      "that has them; warn: a flash or two in a second, fail: more than %d (the guidelines "
      "allow %d)\n",
      reduced ? "reduced" : "full", counts.size(), present::kMostFlashesPerSecond,
      present::kGuidelineFlashesPerSecond);
  const std::vector<present::FlashSecond> seconds = present::flashSeconds(counts);
  int failing = 0;
  const present::FlashSecond* worst = &seconds.front();
  bool header = false;
  for (const present::FlashSecond& s : seconds) {
    if (s.worst.mostTransitions() > worst->worst.mostTransitions()) worst = &s;
    if (s.worst.mostTransitions() < 2) continue;  // not one whole flash
    const bool fails = s.worst.overGoal();
    failing += fails ? 1 : 0;
    if (!header) {
      std::printf("  %-9s %-28s %-16s %-16s %s\n", "second", "scene", "general flashes",
                  "red flashes", "verdict");
      header = true;
    }
    const std::string when = std::to_string(s.second) + "-" + std::to_string(s.second + 1) + " s";
    std::printf("  %-9s %-28s %-16s %-16s %s\n", when.c_str(), sceneAt(s.worstEnd).c_str(),
                kindCounts(s.worst.generalTransitions, s.worst.generalShare).c_str(),
                kindCounts(s.worst.redTransitions, s.worst.redShare).c_str(),
                fails ? "fail" : "warn");
  }
  // Alternation under the threshold of a flash: the runs of retraces at which more than half the
  // picture's light turns back, as a background that is dark grey every other retrace. A run of
  // fewer than kShortestRun is a bump, not a flicker.
  constexpr std::uint32_t kShortestRun = 4;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // [first, end)
  for (std::uint32_t t = 1; t < counts.size(); ++t) {
    if (counts[t].pixelsTurningBack <= display::kPictureBytes / 2) continue;
    const std::uint32_t r = t - 1;  // the record the light turned back at
    if (!runs.empty() && runs.back().second == r)
      runs.back().second = r + 1;
    else
      runs.emplace_back(r, r + 1);
  }
  bool alternates = false;
  for (const auto& [first, end] : runs) {
    if (end - first < kShortestRun) continue;
    alternates = true;
    std::printf(
        "intro: most of the picture alternates at every retrace, flash or not, in retraces %u "
        "to %u (%s, %.2f s)\n",
        first, end - 1, sceneAt(first).c_str(),
        static_cast<double>(end - first) / show::kRetracesPerSecond);
  }
  if (!alternates)
    std::printf("intro: nowhere does most of the picture alternate at every retrace\n");
  const present::FlashCounts& w = worst->worst;
  const bool generalWorst = w.generalTransitions >= w.redTransitions;
  const std::string most =
      w.mostTransitions() == 0
          ? "no flash anywhere"
          : flashes(w.mostTransitions()) + (generalWorst ? " general" : " red") +
                (w.mostTransitions() == 2 ? " flash" : " flashes") +
                " a second at most, in second " + std::to_string(worst->second) + " (" +
                sceneAt(worst->worstEnd) + ")";
  if (failing > 0) {
    std::printf("intro: fails: %d of %zu seconds have more than %d flashes; %s\n", failing,
                seconds.size(), present::kMostFlashesPerSecond, most.c_str());
    return reported(kFails);
  }
  std::printf("intro: passes: no second has more than %d flashes; %s\n",
              present::kMostFlashesPerSecond, most.c_str());
  return reported(0);
}

}  // namespace check
