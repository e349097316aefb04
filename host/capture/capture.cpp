#include "host/capture/capture.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/common/file_service.hpp"
#include "host/common/output_file.hpp"
#include "show/context.hpp"
#include "show/show_sequence.hpp"

namespace capture {
namespace {

class SinkHost final : public display::RetraceHost {
 public:
  SinkHost(const RecordSink& sink, bool countDelay) : sink_(sink), countDelay_(countDelay) {}
  void retraceStarts(const display::RetraceView& view) override { sink_(view, false); }
  void closingDelayStarts(const display::RetraceView& view) override {
    sink_(view, true);
    if (!countDelay_) throw StopShow{};
  }

 private:
  const RecordSink& sink_;
  bool countDelay_;
};

}  // namespace

void runVirtualShow(assets::FileService& files, const RecordSink& sink, bool countClosingDelay) {
  auto context = std::make_unique<show::Context>();
  SinkHost host(sink, countClosingDelay);
  context->vga.attach(&host);
  try {
    show::ShowSequence(*context, files);
  } catch (const StopShow&) {
  }
}

int runCapture(const host::Options& options) {
  host::installInterruptHandlers();
  try {
    host::OutputFile out(options.output);
    host::DiskFileService files(options.dataDir);
    std::vector<std::uint8_t> record(kRecordBytes);
    bool interrupted = false;
    runVirtualShow(files, [&](const display::RetraceView& view, bool) {
      if (host::interruptRequested()) {
        interrupted = true;
        throw StopShow{};
      }
      std::memcpy(record.data(), view.picture.data(), view.picture.size());
      std::memcpy(record.data() + view.picture.size(), view.dac.data(), view.dac.size());
      out.write(record.data(), record.size());
    });
    if (interrupted) {
      out.abandon();
      std::fprintf(stderr, "intro: capture to %s interrupted; %s\n", options.output.c_str(),
                   out.writingPath() == options.output || options.output == "-"
                       ? "what was written is incomplete"
                       : "no file was left behind");
      return 128 + host::interruptSignal();
    }
    out.commit();
  } catch (const host::UserError& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace capture
