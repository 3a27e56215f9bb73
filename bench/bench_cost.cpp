/*
 * Takes the wall clock and the CPU counters before and after a step and returns the differences.
 */
#include "bench_cost.h"

#include <QElapsedTimer>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace bench {
namespace {

double cpu_seconds()
{
#ifdef Q_OS_UNIX
    double total = 0;
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, so a step must see
    // its ffmpeg runs finish before it returns.
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
#else
    return -1;
#endif
}

}  // namespace

Cost measure(const std::function<void()>& step)
{
    const double cpu_before = cpu_seconds();
    QElapsedTimer timer;
    timer.start();
    step();
    Cost cost;
    cost.wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // A negative first reading means no counters here, so cost.cpu keeps its -1.
    if (cpu_before >= 0)
        cost.cpu = cpu_seconds() - cpu_before;
    return cost;
}

}  // namespace bench
