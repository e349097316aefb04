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

#include <signal.h>

namespace host {

void prepareProcess();

// Whether descriptor `fd` (0, 1 or 2) was closed when the program started.
bool closedAtStart(int fd);

// Every signal that would end the program and can be caught sets a flag instead, so that long
// runs stop cleanly at their next step; one that was ignored when the program started stays
// ignored. Called once from the main thread before any other thread starts (a signal that
// reaches another thread is passed on to the main one, so that a wait there is interrupted);
// later calls do nothing. prepareProcess() calls it.
void installInterruptHandlers();
bool interruptRequested();
int interruptSignal();  // the first signal that was received, 0 if none
bool ignoredAtStart(int signal);

// The signals installInterruptHandlers() catches, for a step that must not be cut short by one
// (they wait while it runs: pthread_sigmask).
sigset_t terminatingSignalSet();

// The reader of an output went away (EPIPE): the program ends by SIGPIPE, quietly, as any filter
// ends. (Only where SIGPIPE was not ignored at start; then the failed write is an error.)
[[noreturn]] void endByBrokenPipe();

}  // namespace host
