// What the program sets up first, before it opens anything and before any thread exists.
//
// Standard descriptors. A descriptor 0, 1 or 2 that the program was started without (as after
// ">&-") would be handed to the next file the program opens: its output file would then be
// taken for stdout, its warnings would go into a capture, its status lines into the window
// system's connection. So each one that is closed is opened on /dev/null the other way round
// (stdin for writing, stdout and stderr for reading): nothing else can take its place, and
// everything written to a closed stdout or stderr fails (EBADF) where it would have failed anyway.
//
// Signals. Every signal whose default is to end the program and that can be caught (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ, ...) asks the work to stop at its next
// step instead, so that an interrupted export removes its temporary (host::interruptRequested);
// one the program was started with ignored (SIGINT and SIGQUIT of a background job, SIGHUP
// under nohup) stays ignored.
#pragma once

namespace host {

void prepareProcess();

// Whether descriptor `fd` (0, 1 or 2) was closed when the program started.
bool closedAtStart(int fd);

}  // namespace host
