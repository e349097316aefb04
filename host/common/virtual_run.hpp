// The native hosts' run of the show on the virtual clock: it ends when the host has what it needs
// or when a signal asks the program to stop (startup.hpp), whichever comes first. With
// show::runVirtualShowWhile (show/run.hpp), which the record store and the flash plan use, this
// is where a host's wait ends the show: no host throws show::StopShow itself.
#pragma once

#include "assets/data_files.hpp"
#include "show/run.hpp"

namespace host {

// How a run on the virtual clock ended: the show reached its final record, `visit` answered
// false, or a signal asked the program to stop before a record.
enum class RunEnd { completed, stopped, interrupted };

// The show on the virtual clock, each record handed to `visit` while it answers true; the
// interrupt flag is looked at before each record.
RunEnd runVirtualShowUntilInterrupted(const assets::DataFiles& files,
                                      const show::RecordVisitor& visit);

}  // namespace host
