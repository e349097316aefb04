#include "host/capture/capture.hpp"

#include <algorithm>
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

// The two data files, read once before anything else is opened, then handed out from memory.
class FilesReadFirst final : public assets::FileService {
 public:
  explicit FilesReadFirst(assets::FileService& source) {
    source.readInto(assets::kFontFileName, font_);
    source.readInto(assets::kWaveFileName, wave_);
  }
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override {
    const auto& bytes = name == assets::kFontFileName ? font_ : wave_;
    std::memcpy(destination.data(), bytes.data(), std::min(bytes.size(), destination.size()));
  }

 private:
  std::vector<std::uint8_t> font_ = std::vector<std::uint8_t>(assets::kFontBytes);
  std::vector<std::uint8_t> wave_ = std::vector<std::uint8_t>(assets::kWaveBytes);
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
    // The data files before the output is opened: they need a descriptor for a moment, the output
    // for the whole run. A target that cannot be written is said first, though.
    host::OutputFile::checkWritable(options.output);
    host::DiskFileService disk(options.dataDir);
    FilesReadFirst files(disk);
    host::OutputFile out(options.output);
    std::vector<std::uint8_t> record(kRecordBytes);
    bool interrupted = false;
    try {
      runVirtualShow(files, [&](const display::RetraceView& view, bool) {
        if (host::interruptRequested()) {
          interrupted = true;
          throw StopShow{};
        }
        std::memcpy(record.data(), view.picture.data(), view.picture.size());
        std::memcpy(record.data() + view.picture.size(), view.dac.data(), view.dac.size());
        out.write(record.data(), record.size());
      });
    } catch (const host::Interrupted&) {
      interrupted = true;  // while a write waited on a pipe
    }
    if (interrupted) {
      out.abandon();
      std::fprintf(stderr, "intro: capture to %s interrupted; %s\n", options.output.c_str(),
                   !out.writesInPlace()      ? "no file was left behind"
                   : out.bytesWritten() == 0 ? "nothing was written"
                                             : "what was written is incomplete");
      return 128 + host::interruptSignal();
    }
    out.commit();
  } catch (const host::Interrupted&) {
    // While the output waited for a FIFO's reader.
    std::fprintf(stderr, "intro: capture to %s interrupted; nothing was written\n",
                 options.output.c_str());
    return 128 + host::interruptSignal();
  } catch (const host::UserError& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace capture
