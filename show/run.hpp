// Running a show: the one way every host, tool, test and benchmark starts one.
//
// The show owns its loop. ShowSequence runs from the mode switch to the closing delay as plain
// routines on the caller's thread, and a host sees it only inside its retrace waits
// (display::RetraceHost): there it records, presents, sleeps or yields. To end a show early, a
// host throws StopShow from inside a wait (retraceStarts or closingDelayStarts); the show unwinds
// at once and the run returns. A host that keeps a note of why it stopped (a quit, a seek back)
// acts on it after the run returns; a seek replays a fresh show on the virtual clock up to the
// record wanted.
#pragma once

#include <functional>

#include "assets/data_files.hpp"
#include "display/vga.hpp"

namespace machine {
struct Machine;
}

namespace show {

// Thrown by a host from inside a retrace wait to end the show at once. It is not a
// std::exception, so that no handler for errors takes it by mistake.
struct StopShow {};

// How a run ended: the show reached its closing delay (whatever the host then did there), or a
// host stopped it before.
enum class ShowEnd { completed, stopped };

// Runs the show from the start on `machine` with `host` attached to its display, the data files
// read from `files`. `machine` is normally fresh; a test may hand in one it looks at while the
// show runs. The host is detached again when the run returns. Exceptions other than StopShow pass
// through.
ShowEnd runShow(machine::Machine& machine, display::RetraceHost& host,
                const assets::DataFiles& files);
// The same on a fresh machine of its own.
ShowEnd runShow(display::RetraceHost& host, const assets::DataFiles& files);

// Receives the records of a run on the virtual clock in order: one for each retrace wait
// (final = false, view.retraceIndex counting from 0), then the final picture (final = true).
using RecordSink = std::function<void(const display::RetraceView& view, bool final)>;

// The show on the virtual clock: every wait returns at once and `sink` sees each record. The show
// ends after the final record without the closing delay's count, which only takes time. The sink
// may throw StopShow to end the run sooner.
ShowEnd runVirtualShow(machine::Machine& machine, const assets::DataFiles& files,
                       const RecordSink& sink);
ShowEnd runVirtualShow(const assets::DataFiles& files, const RecordSink& sink);

// Receives the records of a run on the virtual clock as a RecordSink does, and says whether the
// run goes on: false ends it at once (no later record is made).
using RecordVisitor = std::function<bool(const display::RetraceView& view, bool final)>;

// The show on the virtual clock while `visit` answers true: the one way a host ends a run on the
// virtual clock early, so that no host throws StopShow itself.
ShowEnd runVirtualShowWhile(const assets::DataFiles& files, const RecordVisitor& visit);

}  // namespace show
