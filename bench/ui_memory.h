#pragma once

#include <QString>

// orvane-ui-bench --memory DIR [--cycles N]: the resident size of this process
// while a process tab takes every video in DIR (thumbnails shown, as the app
// makes them) and is cleared again, N times (5 by default). Prints the size
// before the first add, after each add and after each clear, and how far the
// last clear ends from the first. Linux only (it reads /proc/self/status).
// Returns the exit code.
int run_memory_bench(const QString& folder, int cycles);
