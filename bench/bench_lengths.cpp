/*
 * Compares the CPU time of one job with three plain ffmpeg runs on the same clip, for each clip
 * length. length_rows goes through all lengths twice, first with a pure tone and then with noise
 * added, and length_table prints one table per pass. Within a row the four ways run one after
 * another and share one output name.
 */
#include "bench_lengths.h"

#include "bench_cost.h"
#include "bench_steps.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace bench {
namespace {

void length_table(const QString& folder, const QList<int>& seconds, bool noisy)
{
    const VideoProcessor engine;
    const QDir dir(folder);

    std::printf("    %8s %12s %12s %12s %12s %10s %12s %12s\n", "clip", "our job", "aeval cmd", "re-encode",
                "re-enc s16", "job/aeval", "job/re-enc", "job/re-s16");
    for (const int length : seconds) {
        const QString clip = dir.filePath(QStringLiteral("length-%1.mp4").arg(length));
        make_clip(clip, length, noisy);
        const QString out = dir.filePath(QStringLiteral("length-out.mp4"));
        const Cost job = measure([&] { engine.process_video(clip, out); });
        // Removed outside the timing, so the next way starts without an old output at that path.
        QFile::remove(out);
        const Cost aeval = measure([&] { ffmpeg_mirror(clip, out); });
        QFile::remove(out);
        const Cost plain = measure([&] { ffmpeg_reencode(clip, out); });
        QFile::remove(out);
        const Cost plain_s16 = measure([&] { ffmpeg_reencode_s16(clip, out); });
        QFile::remove(out);
        // Gone before the next length is made, so the folder holds one clip at a time.
        QFile::remove(clip);
        // The ratios divide the job's CPU time by each baseline's: 3.0 s against 2.0 s prints
        // 1.50, so above 1 the job costs more.
        std::printf("    %6d s %10.2f s %10.2f s %10.2f s %10.2f s %10.2f %12.2f %12.2f\n", length, job.cpu, aeval.cpu,
                    plain.cpu, plain_s16.cpu, job.cpu / aeval.cpu, job.cpu / plain.cpu, job.cpu / plain_s16.cpu);
        std::fflush(stdout);
    }
}

}  // namespace

void length_rows(const QString& folder, const QList<int>& seconds)
{
    for (const bool noisy : {false, true}) {
        std::printf("    sound: %s\n", noisy ? "a tone in pink noise" : "a pure tone");
        length_table(folder, seconds, noisy);
    }
}

}  // namespace bench
