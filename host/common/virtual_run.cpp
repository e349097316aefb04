/*
 * Wraps the caller's visitor in one that also answers false once a signal has arrived.
 */
#include "host/common/virtual_run.hpp"

#include "host/common/startup.hpp"

namespace host {

RunEnd runVirtualShowUntilInterrupted(const assets::DataFiles& files,
                                      const show::RecordVisitor& visit) {
  bool interrupted = false;
  const show::ShowEnd end =
      show::runVirtualShowWhile(files, [&](const display::RetraceView& view, bool final) {
        if (interruptRequested()) {
          interrupted = true;
          return false;
        }
        return visit(view, final);
      });
  // Looked at before `end`, which cannot tell a signal's stop from the visitor's: both answer
  // false.
  if (interrupted) return RunEnd::interrupted;
  return end == show::ShowEnd::completed ? RunEnd::completed : RunEnd::stopped;
}

}  // namespace host
