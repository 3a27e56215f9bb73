// orvane-ui-bench: how long the interface thread is held at a time while a
// tab takes many files, loses them one by one, and is cleared.
//   (a) N files handed over at once (as the add dialog does), until every
//       tile is built and laid out;
//   (b) most of them removed one at a time, one event-loop turn each;
//   (c) the rest cleared at once.
// A timer that fires on every turn of the event loop records the longest gap
// between two of its firings: the longest time the window could not answer.
// Usage: orvane-ui-bench [--files N]   (300 by default)
//        orvane-ui-bench --videos DIR  (real files and thumbnails: see ui_thumbs.h)
//        orvane-ui-bench --memory DIR [--cycles N]  (resident size: see ui_memory.h)
//        run under a real display (xvfb-run) or QT_QPA_PLATFORM=offscreen.

#include "stall_meter.h"
#include "ui_kit/styles.h"
#include "ui_memory.h"
#include "ui_thumbs.h"
#include "widgets/video_card.h"
#include "workspace/tab_page.h"

#include <QApplication>

#include <cstdio>
#include <functional>

namespace {

void say(const char* format, auto... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    install_styles(app);
    int count = 300;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--videos")); at >= 0 && at + 1 < args.size())
        return run_thumbnail_bench(args.at(at + 1));
    if (const qsizetype at = args.indexOf(QStringLiteral("--memory")); at >= 0 && at + 1 < args.size()) {
        const qsizetype cycles_at = args.indexOf(QStringLiteral("--cycles"));
        const int cycles = cycles_at >= 0 && cycles_at + 1 < args.size() ? args.at(cycles_at + 1).toInt() : 5;
        return run_memory_bench(args.at(at + 1), std::max(1, cycles));
    }
    if (const qsizetype at = args.indexOf(QStringLiteral("--files")); at >= 0 && at + 1 < args.size())
        count = std::max(1, args.at(at + 1).toInt());

    QStringList files;
    for (int i = 1; i <= count; ++i)
        files.append(QStringLiteral("/bench/videos/产品视频_%1.mp4").arg(i, 3, 10, QLatin1Char('0')));

    TabPage page(Tab::proc, nullptr);
    page.resize(1028, 560);
    page.show();
    StallMeter meter;

    // (a) every file at once, until the last tile is built and the layout settled.
    meter.start();
    page.show_files(files);
    while (page.card_count() < count || page.tiles_waiting() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    meter.stop();
    say("(a) add %d files:       longest stall %7.1f ms over %d turns\n", count, meter.longest_ms(), meter.turns());

    // (b) one tile after another from the front (the most tiles move), each on its own turn.
    const int removals = count * 26 / 30;
    meter.start();
    QStringList left = files;
    for (int i = 0; i < removals; ++i) {
        left.removeFirst();
        page.show_files(left);
        QCoreApplication::processEvents();
    }
    meter.stop();
    say("(b) remove %d one by one: longest stall %7.1f ms over %d turns\n", removals, meter.longest_ms(),
        meter.turns());

    // (c) the rest at once.
    meter.start();
    page.show_files({});
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    meter.stop();
    say("(c) clear %d:             longest stall %7.1f ms\n", count - removals, meter.longest_ms());
    return 0;
}
