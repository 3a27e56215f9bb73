// orvane-bench: how the engine compares with plain baselines.
//   (a) the mirror transform of a 10-minute WAV against a libsndfile copy of it;
//   (b) a whole process_video job against one ffmpeg run doing the same with aeval;
//   (c) the transform's peak memory for 1 and 60 minutes of sound;
//   (d) a batch of 40 five-second clips: jobs one at a time and side by side
//       against a loop of the aeval run, one and two at a time;
//   (e) per clip length (5 s, 60 s, 10 min): a job against the aeval run and
//       against a plain re-encode of the sound, and one that rounds the sound
//       to 16 bits on its way as the job does, in CPU seconds;
//   (f) outputs put on the disk before they are named, against not: the batch
//       of (d) side by side and a 10-minute job, in wall time.
// Usage: orvane-bench [--minutes N]   (N: length for (a) and (b), 10 by default)
//        orvane-bench --batch         (d) alone
//        orvane-bench --lengths       (e) alone
//        orvane-bench --flush [DIR]   (f) alone, in DIR (a folder on the disk to
//                                     measure; a temporary folder by default)

#include "bench_batch.h"
#include "bench_flush.h"
#include "bench_lengths.h"
#include "bench_steps.h"
#include "video_processor/video_processor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>

namespace {

constexpr int BATCH_CLIPS = 40;
constexpr int BATCH_SECONDS = 5;

// Best of `runs` wall times, in seconds.
double best_of(int runs, const std::function<void()>& step)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

void say(const char* format, auto... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

void batch(const QString& folder)
{
    say("(d) a batch of %d %d-second clips\n", BATCH_CLIPS, BATCH_SECONDS);
    bench::batch_row(folder, BATCH_CLIPS, BATCH_SECONDS);
}

void lengths(const QString& folder)
{
    say("(e) CPU seconds (this process and its children) per clip length, one run each\n");
    bench::length_rows(folder, {5, 60, 600});
}

void flush(const QString& folder)
{
    say("(f) the flush before an output is named: with and without, alternated, best wall times\n");
    bench::flush_rows(folder, BATCH_CLIPS, BATCH_SECONDS, 10);
}

int run_all(const QString& self, int minutes)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const auto in = [&](const char* name) { return dir.filePath(QLatin1StringView(name)); };

    say("(a) transform of a %d-minute 16-bit stereo WAV\n", minutes);
    bench::write_test_wav(in("long.wav"), minutes);
    const double copy = best_of(3, [&] { bench::copy_wav(in("long.wav"), in("copy.wav")); });
    const double transform = best_of(3, [&] { VideoProcessor::process_audio(in("long.wav"), in("mirror.wav")); });
    say("    libsndfile read+write %.3f s, transform %.3f s, ratio %.2f\n", copy, transform, transform / copy);
    QFile::remove(in("long.wav"));
    QFile::remove(in("copy.wav"));
    QFile::remove(in("mirror.wav"));

    say("(b) process_video on a %d-minute clip\n", minutes);
    bench::make_clip(in("clip.mp4"), minutes * 60);
    const VideoProcessor processor;
    const double single = best_of(2, [&] { bench::ffmpeg_mirror(in("clip.mp4"), in("aeval.mp4")); });
    const double job = best_of(2, [&] { processor.process_video(in("clip.mp4"), in("job.mp4")); });
    say("    one ffmpeg run with aeval %.3f s, job %.3f s, ratio %.2f\n", single, job, job / single);
    QFile::remove(in("clip.mp4"));
    QFile::remove(in("aeval.mp4"));
    QFile::remove(in("job.mp4"));

    say("(c) peak memory of the transform, in a child process per length\n");
    long first = -1;
    for (const int length : {1, 60}) {
        bench::write_test_wav(in("rss.wav"), length);
        const long kib = bench::rss_of_transform(self, in("rss.wav"), in("rss-out.wav"));
        say("    %2d min: peak RSS %ld KiB\n", length, kib);
        if (first < 0)
            first = kib;
        else
            say("    growth from 1 to 60 min: %ld KiB\n", kib - first);
        QFile::remove(in("rss.wav"));
        QFile::remove(in("rss-out.wav"));
    }
    batch(dir.path());
    lengths(dir.path());
    flush(dir.path());
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 4 && args[1] == QStringLiteral("--rss-child"))
            return bench::rss_child(args[2], args[3]);
        if (args.size() == 2 && (args[1] == QStringLiteral("--batch") || args[1] == QStringLiteral("--lengths"))) {
            QTemporaryDir dir;
            if (!dir.isValid())
                return 1;
            if (args[1] == QStringLiteral("--batch"))
                batch(dir.path());
            else
                lengths(dir.path());
            return 0;
        }
        if ((args.size() == 2 || args.size() == 3) && args[1] == QStringLiteral("--flush")) {
            QTemporaryDir dir(args.size() == 3 ? QDir(args[2]).filePath(QStringLiteral("bench-XXXXXX"))
                                               : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
            if (!dir.isValid())
                return 1;
            flush(dir.path());
            return 0;
        }
        int minutes = 10;
        if (args.size() == 3 && args[1] == QStringLiteral("--minutes"))
            minutes = std::max(1, args[2].toInt());
        else if (args.size() != 1) {
            std::fputs("usage: orvane-bench [--minutes N] | --batch | --lengths | --flush [DIR]\n", stderr);
            return 2;
        }
        return run_all(QCoreApplication::applicationFilePath(), minutes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-bench: %s\n", e.what());
        return 1;
    }
}
