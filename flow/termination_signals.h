// The signals a run takes: SIGINT, SIGTERM and SIGHUP end it the way the close button does,
// and a reader that leaves a pipe costs records, never the run.
#pragma once

// Blocks the three termination signals in the calling thread, and so in every thread it
// starts from now on, and starts a thread that waits for them. The first one requests the
// close, which wakes whatever wait the game is in, the opening of the window included; a
// second one ends the process at once, as the signal does by default. Ignores SIGPIPE, so
// that a write to a pipe without a reader fails like a write to a full disk. The game
// starts no programs of its own (see the session bus in the SDL window), which would
// inherit both. Call before any other thread exists.
void EndRunOnTerminationSignals();
