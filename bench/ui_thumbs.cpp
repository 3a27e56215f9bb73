/*
 * Times the making of video thumbnails, first through a real tab with its thread pool, then file
 * by file in this process and with one ffmpeg run per file. Each CPU figure is the difference
 * between two cpu_seconds readings taken around the work, on this process's counter or on that of
 * its finished children. The two parts share only the file list, and the tab and pool of the first
 * are gone before the second starts.
 */
#include "ui_thumbs.h"

#include "stall_meter.h"
#include "tab_fill.h"
#include "widgets/frame_grab.h"
#include "widgets/thumbnail_pool.h"
#include "widgets/video_card.h"
#include "workspace/tab_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

const QSize THUMB(VideoCard::THUMB_W, VideoCard::THUMB_H);

// CPU seconds (user + system) of this process (RUSAGE_SELF) or of its
// children that have been waited for (RUSAGE_CHILDREN); -1 where unknown.
double cpu_seconds([[maybe_unused]] int who)
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(who, &usage);
    // Whole seconds and microseconds are summed apart: 1 s 250000 us of user time and 0 s 500000
    // us of system time give 1 + 0.75 = 1.75.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#else
    return -1;
#endif
}

#ifdef Q_OS_UNIX
const int SELF = RUSAGE_SELF;
const int CHILDREN = RUSAGE_CHILDREN;
#else
// Placeholders that cpu_seconds ignores here: it returns -1 both times, so every difference is 0.
const int SELF = 0;
const int CHILDREN = 0;
#endif

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// (a): a tab fills with real tiles and their pictures.
void fill_a_tab(const QStringList& files)
{
    ThumbnailPool pool;
    TabPage page(Tab::proc, &pool);
    page.resize(1028, 560);
    page.show();

    StallMeter meter;
    QElapsedTimer clock;
    int pictures = 0;
    qint64 last_picture_ns = 0;
    // Runs after each event-loop turn and stores the time only when the count has risen, so
    // last_picture_ns ends at the last rise and stays 0 if no picture appears.
    const auto look = [&] {
        if (const int now = bench::pictures_shown(page, files); now > pictures) {
            pictures = now;
            last_picture_ns = clock.nsecsElapsed();
        }
    };

    // RUSAGE_SELF covers all threads of the process, so the pool's decoding is counted along with
    // the interface work.
    const double cpu_before = cpu_seconds(SELF);
    meter.start();
    clock.start();
    page.show_files(files);
    const auto count = static_cast<qsizetype>(files.size());
    // The returned count is not needed: look is called once more after the final events and leaves
    // the same number in pictures.
    bench::wait_until_settled(page, pool, files, look);
    const qint64 settled_ns = clock.nsecsElapsed();
    meter.stop();
    const double cpu = cpu_seconds(SELF) - cpu_before;

    std::printf("(a) %lld videos added to a tab, %d pool workers:\n", static_cast<long long>(count),
                QThread::idealThreadCount());
    std::printf("    pictures %d, placeholders %lld\n", pictures, static_cast<long long>(count - pictures));
    std::printf("    last picture shown after %8.1f ms; every tile settled after %8.1f ms\n", ms(last_picture_ns),
                ms(settled_ns));
    std::printf("    longest interface-thread stall %6.1f ms over %d turns; CPU of this process %.2f s\n",
                meter.longest_ms(), meter.turns(), cpu);
    std::fflush(stdout);
}

// Totals for one pass over the files, both times in seconds. A file that yields no picture still
// adds its time but not to pictures.
struct Cost {
    double cpu = 0;
    double wall = 0;
    int pictures = 0;
};

Cost grab_in_process(const QStringList& files)
{
    Cost cost;
    const double before = cpu_seconds(SELF);
    QElapsedTimer clock;
    clock.start();
    const GrabStop go_on = [] { return false; };
    for (const QString& file : files)
        cost.pictures += grab_thumbnail(file, THUMB, go_on).isNull() ? 0 : 1;
    // Nanoseconds to seconds by way of milliseconds: 2500000000 ns is 2500 ms, then 2.5 s.
    cost.wall = ms(clock.nsecsElapsed()) / 1e3;
    cost.cpu = cpu_seconds(SELF) - before;
    return cost;
}

Cost grab_with_program(const QString& program, const QStringList& files, const QString& scratch)
{
    Cost cost;
    const QString out = QDir(scratch).filePath(QStringLiteral("frame.jpg"));
    const double before = cpu_seconds(CHILDREN);
    QElapsedTimer clock;
    clock.start();
    for (const QString& file : files) {
        // Every run writes to the same path, so the last frame must go first or a failed run would
        // be counted by its predecessor's file.
        QFile::remove(out);
        QProcess run;
        // ffmpeg reads keyboard commands from its standard input; the null device leaves it
        // nothing to read.
        run.setStandardInputFile(QProcess::nullDevice());
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(program, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-ss"), QStringLiteral("1"), QStringLiteral("-i"), file,
                            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), out});
        // -1 lifts QProcess's default limit of 30 seconds. The wait also has to come before the
        // closing CPU reading, because RUSAGE_CHILDREN leaves out children that have not been
        // waited for.
        run.waitForFinished(-1);
        // Exit code 0 alone is not enough: ffmpeg can succeed without writing a frame, as for a
        // clip shorter than the one-second seek. The size is 0 for a missing file, too.
        if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 && QFileInfo(out).size() > 0)
            ++cost.pictures;
    }
    cost.wall = ms(clock.nsecsElapsed()) / 1e3;
    cost.cpu = cpu_seconds(CHILDREN) - before;
    return cost;
}

// (b): CPU of one picture per file, in-process against the program.
void compare_with_program(const QStringList& files)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QTemporaryDir scratch;
    if (program.isEmpty() || !scratch.isValid()) {
        std::printf("(b) skipped: no ffmpeg on the search path or no temporary folder\n");
        return;
    }
    const Cost ours = grab_in_process(files);
    const Cost theirs = grab_with_program(program, files, scratch.path());
    // Not zero, since run_thumbnail_bench returns early on an empty list; 3 s over 40 files prints
    // as 0.0750 per file.
    const double n = static_cast<double>(files.size());
    std::printf("(b) %lld files, one after another    CPU s   CPU s/file   wall s   pictures\n",
                static_cast<long long>(files.size()));
    std::printf("    in-process grab                  %6.2f   %9.4f   %6.2f   %d\n", ours.cpu, ours.cpu / n, ours.wall,
                ours.pictures);
    std::printf("    ffmpeg -ss 1 -i F -frames:v 1    %6.2f   %9.4f   %6.2f   %d\n", theirs.cpu, theirs.cpu / n,
                theirs.wall, theirs.pictures);
    // Where CPU time is unknown both totals are 0, and the ratio is left out instead of dividing
    // by zero.
    if (theirs.cpu > 0)
        std::printf("    in-process / program CPU: %.3f\n", ours.cpu / theirs.cpu);
    std::fflush(stdout);
}

}  // namespace

int run_thumbnail_bench(const QString& folder)
{
    const QStringList files = bench::videos_in(folder);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no videos in %s\n", qPrintable(folder));
        return 2;
    }
    // Neither part reports a failure, so the exit code is 0 even when the comparison is skipped or
    // files give no picture.
    fill_a_tab(files);
    compare_with_program(files);
    return 0;
}
