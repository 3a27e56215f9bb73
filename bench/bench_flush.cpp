/*
 * Runs the same jobs with the flush on commit switched on and off, and prints the best wall time
 * of each way. compare owns the switch: it sets it before each timed run and turns it back on
 * after the last. flush_rows makes the inputs outside the timing, then hands compare one callable
 * for the batch and one for the long job. Each callable uses the flag it is given only to choose
 * where its output goes.
 */
#include "bench_flush.h"

#include "bench_cost.h"
#include "bench_steps.h"
#include "video_processor/jobs/job_queue.h"
#include "video_processor/output/output_name.h"
#include "video_processor/output/pending_output.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace bench {
namespace {

// Best wall time of `rounds` runs each way, the two ways alternated so that
// a change of the machine's load meets both alike.
void compare(const char* what, int rounds, const std::function<void(bool flush)>& run)
{
    // Index 0 holds the time with the flush, index 1 without. The start value is above any real
    // time, so the first run replaces it.
    double best[2] = {1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
        for (const bool flush : {true, false}) {
            set_flush_on_commit(flush);
            const Cost cost = measure([&] { run(flush); });
            best[flush ? 0 : 1] = std::min(best[flush ? 0 : 1], cost.wall);
        }
    }
    set_flush_on_commit(true);
    // A ratio above 1 is the price of the flush: 6.6 s with it and 6.0 s without gives 1.100.
    std::printf("    %-34s with flush %7.3f s, without %7.3f s, ratio %.3f\n", what, best[0], best[1],
                best[0] / best[1]);
    std::fflush(stdout);
}

}  // namespace

void flush_rows(const QString& folder, int clips, int clip_seconds, int long_minutes)
{
    const VideoProcessor engine;
    const QStringList list = clip_copies(folder, QStringLiteral("flush-sources"), clips, clip_seconds);
    // Taken from the first clip's path, so clips must be at least 1.
    const QString sources = QFileInfo(list.first()).absolutePath();
    compare("batch, jobs side by side", 3, [&](bool flush) {
        // Emptying the folder is inside the timed run, but it happens both with and without the
        // flush.
        const QString out = fresh_folder(folder, flush ? QStringLiteral("flush-on") : QStringLiteral("flush-off"));
        const JobQueue queue(engine, {JobQueue::Kind::Process, list, out, output_name::PROCESSED_SUFFIX});
        for (const JobResult& r : queue.run({})) {
            if (r.state != JobResult::State::Done)
                throw std::runtime_error("a job failed: " + r.error.toStdString());
        }
    });

    // Lies among the batch's sources, so it goes when that folder is removed at the end. It is
    // made after the batch comparison and is not in its list.
    const QString long_clip = QDir(sources).filePath(QStringLiteral("long.mp4"));
    make_clip(long_clip, long_minutes * 60);
    compare("one long job", 2, [&](bool flush) {
        const QString out =
            QDir(folder).filePath(flush ? QStringLiteral("long-on.mp4") : QStringLiteral("long-off.mp4"));
        engine.process_video(long_clip, out);
    });
    for (const QString& name :
         {QStringLiteral("flush-sources"), QStringLiteral("flush-on"), QStringLiteral("flush-off")})
        QDir(QDir(folder).filePath(name)).removeRecursively();
    // The two long outputs lie directly in the parent folder, so removing the folders above does
    // not reach them.
    QFile::remove(QDir(folder).filePath(QStringLiteral("long-on.mp4")));
    QFile::remove(QDir(folder).filePath(QStringLiteral("long-off.mp4")));
}

}  // namespace bench
