#include "host/capture/capture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/common/file_service.hpp"
#include "host/common/output_file.hpp"
#include "host/common/virtual_run.hpp"
#include "show/run.hpp"

namespace capture {
namespace {

// Whether the output is a terminal: standard output for "-", or a name that leads to one
// (/dev/stdout, /dev/tty, /dev/pts/N). Only a character device is opened to ask.
bool isTerminal(const std::string& output) {
  if (output == "-") return ::isatty(STDOUT_FILENO) == 1;
  struct stat st {};
  if (::stat(output.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const int fd = ::open(output.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;  // what cannot be opened is said by the output itself
  const bool terminal = ::isatty(fd) == 1;
  ::close(fd);
  return terminal;
}

}  // namespace

int runCapture(const host::Options& options) {
  // 274 MB of binary on a terminal is never what was meant, as compressors know.
  if (isTerminal(options.output)) {
    std::fprintf(stderr,
                 "intro: not writing the picture stream to a terminal%s: send it to a file or a "
                 "pipe (intro --capture - > show.cap)\n",
                 options.output == "-" ? "" : (" (" + options.output + ")").c_str());
    return 2;
  }
  host::installInterruptHandlers();
  try {
    // The data files before the output is opened: they need a descriptor for a moment, the output
    // for the whole run. A target that cannot be written is said first, though.
    host::OutputFile::checkWritable(options.output);
    const assets::DataFiles files = host::readDataFiles(options.dataDir);
    host::OutputFile out(options.output);
    bool interrupted = false;
    try {
      const host::RunEnd end =
          host::runVirtualShowUntilInterrupted(files, [&](const display::RetraceView& view, bool) {
            // The record's two parts straight from the show's memory: copying 274 MB into one
            // buffer first would cost more than the second write.
            out.write(view.picture.data(), view.picture.size());
            out.write(view.dac.data(), view.dac.size());
            return true;
          });
      interrupted = end == host::RunEnd::interrupted;
    } catch (const host::Interrupted&) {
      interrupted = true;  // while a write waited on a pipe
    }
    if (interrupted) {
      std::fprintf(stderr, "intro: capture to %s interrupted; %s\n", options.output.c_str(),
                   out.abandon());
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
