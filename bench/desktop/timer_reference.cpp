// How precisely this machine wakes a thread at a retrace deadline when nothing else is done: the
// window's own wait (sleep to a short while before the deadline, then spin) at 70 deadlines a
// second, with no show, no picture and no window. Its deadline errors are the floor under those
// the pacing benchmark measures with the whole show playing; when they are already large (a busy
// or virtual machine), the window's figures cannot be better.
//
// Usage: desktop_timer_reference [SECONDS [SPIN_US]]   (default 10 s, 50 us)
// Prints one line: the waits, the missed deadlines, the error percentiles and the processor share.
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "host/desktop/wall_clock.hpp"
#include "host/player/pacing.hpp"

namespace {

double processorSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// A whole number from argv, or `fallback` when absent; -1 when it is not a number >= 0.
long argument(int argc, char** argv, int i, long fallback) {
  if (argc <= i) return fallback;
  char* end = nullptr;
  const long v = std::strtol(argv[i], &end, 10);
  return (end != argv[i] && *end == '\0' && v >= 0) ? v : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const long seconds = argument(argc, argv, 1, 10);
  const long spinUs = argument(argc, argv, 2, 50);
  if (argc > 3 || seconds < 1 || spinUs < 0) {
    std::fprintf(stderr, "usage: %s [SECONDS (1 or more) [SPIN_US]]\n", argv[0]);
    return 2;
  }
#if defined(__linux__)
  // The same timer slack the window asks for.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
  using namespace desktop;
  using namespace player;
  const std::int64_t waits = seconds * kRetracesPerSecond;
  const double processorAtStart = processorSeconds();
  const std::int64_t startNs = nowNs();
  RetraceClock clock(startNs + retraceOffsetNs(1));
  for (std::int64_t i = 0; i < waits; ++i) {
    const std::int64_t deadline = clock.claimDeadline(nowNs());
    sleepUntilNs(deadline, spinUs * 1000);
    clock.recordError(nowNs() - deadline);
  }
  const double wall = static_cast<double>(nowNs() - startNs) / 1e9;
  const double cpu = processorSeconds() - processorAtStart;
  const PacingSummary s = clock.summary();
  std::printf(
      "timer reference: %lld waits, %llu missed; deadline error p50 %.1f us, p99 %.1f us, "
      "max %.1f us; spin %ld us; processor %.2f s of %.2f s wall (%.2f%%)\n",
      static_cast<long long>(s.waits), static_cast<unsigned long long>(s.missed),
      static_cast<double>(s.p50Ns) / 1e3, static_cast<double>(s.p99Ns) / 1e3,
      static_cast<double>(s.maxNs) / 1e3, spinUs, cpu, wall, wall > 0 ? 100.0 * cpu / wall : 0.0);
  return 0;
}
