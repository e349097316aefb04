// The page's way of running a show (the core built as for the page: Asyncify, Emscripten's
// JavaScript-based exceptions), under node: a host that suspends the show inside its retrace
// waits, as the page does while it waits for a retrace's deadline, and then stops it by throwing
// show::StopShow right after a resume. The show must unwind at once, the run must say it was
// stopped, and a fresh show must then run to its end as usual.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

namespace {

// Suspends the show every 97th wait and at the wait it stops at (0: it never stops).
class SuspendingHost final : public display::RetraceHost {
 public:
  explicit SuspendingHost(std::uint32_t stopAt) : stopAt_(stopAt) {}
  void retraceStarts(const display::RetraceView&) override {
    ++waits;
    if (waits % 97 == 0 || waits == stopAt_) emscripten_sleep(0);
    if (waits == stopAt_) throw show::StopShow{};
  }
  void closingDelayStarts(const display::RetraceView&) override {
    emscripten_sleep(0);
    ++closingDelays;
  }
  std::uint32_t waits = 0;
  int closingDelays = 0;

 private:
  std::uint32_t stopAt_;
};

}  // namespace

int main() {
  const assets::DataFiles files;  // the tables keep their zeros; the show runs all the same
  struct Case {
    std::uint32_t stopAt;
    show::ShowEnd end;
    std::uint32_t waits;
    int closingDelays;
  };
  const Case cases[] = {
      {1, show::ShowEnd::stopped, 1, 0},
      {700, show::ShowEnd::stopped, 700, 0},
      {0, show::ShowEnd::completed, show::kShowRetraces, 1},
      {show::kShowRetraces, show::ShowEnd::stopped, show::kShowRetraces, 0},
      {0, show::ShowEnd::completed, show::kShowRetraces, 1},
  };
  int failures = 0;
  for (const Case& c : cases) {
    SuspendingHost host(c.stopAt);
    const show::ShowEnd end = show::runShow(host, files);
    const bool ok = end == c.end && host.waits == c.waits && host.closingDelays == c.closingDelays;
    std::printf("%s: stop at wait %u: %s after %u waits and %d closing delays\n",
                ok ? "ok" : "FAILED", static_cast<unsigned>(c.stopAt),
                end == show::ShowEnd::completed ? "completed" : "stopped",
                static_cast<unsigned>(host.waits), host.closingDelays);
    if (!ok) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
