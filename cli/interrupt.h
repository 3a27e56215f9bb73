#pragma once

#include "video_processor/cancel_token.h"

// Ctrl+C and SIGTERM for the command-line tool. The first one cancels the
// running jobs (each stops between two packets and removes its unfinished
// output); a second one ends the process at once, even while it is blocked,
// say opening a FIFO.
namespace interrupt {

// Call first thing in main, before any thread exists: every thread started
// later inherits the blocked signals, and one watcher thread takes them.
void install();

// Set by the first signal.
const CancelToken* token();

// The first signal received, 0 if none. A signal that has reached this
// process but not yet the watcher counts: when a job ended cancelled because
// of it, this already tells it.
int received();

// The conventional exit status for a run ended by received(): 128 + signal.
int exit_status();

}  // namespace interrupt
