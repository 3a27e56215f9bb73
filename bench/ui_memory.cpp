/*
 * Measures whether memory comes back when a tab is emptied, by filling and clearing one page over
 * and over in the same process. Each cycle hands the page the full list, waits until its pictures
 * are settled, reads the resident size, then hands it an empty list and reads again after a pause.
 */
#include "ui_memory.h"

#include "tab_fill.h"
#include "widgets/thumbnail_pool.h"
#include "workspace/tab_page.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

// Resident size in MiB from the kernel's own count; -1 where unknown.
double resident_mib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The value follows the six characters of the label and is in kB: "VmRSS:   204800 kB"
        // becomes 204800, then 200.0 MiB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Runs the event loop for a second: the tiles a clear removed are deleted
// later, and the page hands the freed heap back a moment after.
void let_clear_settle()
{
    // Deletes what is already queued at once, so the second below is left for later work.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int run_memory_bench(const QString& folder, int cycles)
{
    const QStringList files = bench::videos_in(folder);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no videos in %s\n", qPrintable(folder));
        return 2;
    }
    // Declared before the page that points to it, so it is destroyed after the page.
    ThumbnailPool pool;
    TabPage page(Tab::proc, &pool);
    page.resize(1028, 560);
    page.show();
    let_clear_settle();

    std::printf("resident size, MiB, while a tab takes %lld videos and is cleared\n",
                static_cast<long long>(files.size()));
    std::printf("    before the first add  %7.1f\n", resident_mib());
    double first_clear = 0;
    double last_clear = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        page.show_files(files);
        const int pictures = bench::wait_until_settled(page, pool, files);
        const double added = resident_mib();
        page.show_files({});
        let_clear_settle();
        last_clear = resident_mib();
        // The baseline is the first clear, not the empty start, so one-time allocations of the
        // first fill don't count as growth; with one cycle the difference is 0.
        if (cycle == 1)
            first_clear = last_clear;
        std::printf("    cycle %d: added %7.1f (%d pictures)   cleared %7.1f\n", cycle, added, pictures, last_clear);
        std::fflush(stdout);
    }
    std::printf("    last clear - first clear: %+.1f MiB\n", last_clear - first_clear);
    return 0;
}
