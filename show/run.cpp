/*
 * Runs the show on the caller's thread and reports whether it reached its closing delay. Every
 * variant ends up in the first runShow, which wraps the host in a Watch, attaches that to the
 * machine's display and catches StopShow. A virtual run ends by that same exception, thrown once
 * the final record is out.
 */
#include "show/run.hpp"

#include <memory>

#include "machine/machine.hpp"
#include "show/show_sequence.hpp"

namespace show {
namespace {

// Hands every wait to the host and notes whether the show reached its closing delay.
class Watch final : public display::RetraceHost {
 public:
  explicit Watch(display::RetraceHost& host) : host_(host) {}
  void retraceStarts(const display::RetraceView& view) override { host_.retraceStarts(view); }
  void closingDelayStarts(const display::RetraceView& view) override {
    // Set before the host is called, because the host may throw from there: a full virtual run
    // does, and still counts as completed.
    reachedClosingDelay = true;
    host_.closingDelayStarts(view);
  }
  bool reachedClosingDelay = false;

 private:
  display::RetraceHost& host_;
};

// Every wait returns at once; the closing delay ends the run as soon as its record is out.
class VirtualClock final : public display::RetraceHost {
 public:
  explicit VirtualClock(const RecordSink& sink) : sink_(sink) {}
  void retraceStarts(const display::RetraceView& view) override { sink_(view, false); }
  void closingDelayStarts(const display::RetraceView& view) override {
    sink_(view, true);
    throw StopShow{};
  }

 private:
  const RecordSink& sink_;
};

}  // namespace

ShowEnd runShow(machine::Machine& machine, display::RetraceHost& host,
                const assets::DataFiles& files) {
  Watch watch(host);
  assets::MemoryFileService service(files);
  // Detaches on every way out, other exceptions included. Declared after watch, it is destroyed
  // first, so the display is not left pointing at a dead object.
  struct Attached {
    display::Vga& vga;
    ~Attached() { vga.attach(nullptr); }
  } attached{machine.vga};
  machine.vga.attach(&watch);
  try {
    ShowSequence(machine, service);
  } catch (const StopShow&) {
  }
  return watch.reachedClosingDelay ? ShowEnd::completed : ShowEnd::stopped;
}

ShowEnd runShow(display::RetraceHost& host, const assets::DataFiles& files) {
  const auto fresh = std::make_unique<machine::Machine>();
  return runShow(*fresh, host, files);
}

ShowEnd runVirtualShow(machine::Machine& machine, const assets::DataFiles& files,
                       const RecordSink& sink) {
  VirtualClock clock(sink);
  return runShow(machine, clock, files);
}

ShowEnd runVirtualShow(const assets::DataFiles& files, const RecordSink& sink) {
  VirtualClock clock(sink);
  return runShow(clock, files);
}

ShowEnd runVirtualShowWhile(const assets::DataFiles& files, const RecordVisitor& visit) {
  // A false answer on the final record still yields completed, since Watch has set its flag by
  // then.
  return runVirtualShow(files, [&visit](const display::RetraceView& view, bool final) {
    if (!visit(view, final)) throw StopShow{};
  });
}

}  // namespace show
