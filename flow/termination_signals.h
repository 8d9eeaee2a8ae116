// SIGINT, SIGTERM and SIGHUP end the run the way the close button does.
#pragma once

// Blocks the three signals in the calling thread, and so in every thread it starts from
// now on, and starts a thread that waits for them and then requests the close, which
// wakes whatever key wait the game sleeps in. Call before any other thread exists.
void EndRunOnTerminationSignals();
