/*
 * Puts one set of identical clips through the job queue and through plain ffmpeg runs, and prints
 * how their times compare. batch_row makes the clips once. Each way then reads that same list and
 * writes to its own fresh folder, so no way meets another's outputs. run_queue and run_aeval_loop
 * do their work inside measure and hand back a Cost, which is printed before the next way starts.
 * The ratios come last, since they need the wall times of all four ways.
 */
#include "bench_batch.h"

#include "bench_cost.h"
#include "bench_steps.h"
#include "video_processor/jobs/job_queue.h"
#include "video_processor/output/output_name.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace bench {
namespace {

Cost run_queue(const VideoProcessor& engine, const QStringList& clips, const QString& out, int jobs)
{
    // Built outside measure, so only the run itself is timed.
    const JobQueue queue(engine, {JobQueue::Kind::Process, clips, out, output_name::PROCESSED_SUFFIX, jobs});
    int failed = 0;
    // Failures are only counted here and thrown after the measurement, once the queue has returned
    // its results.
    const Cost cost = measure([&] {
        for (const JobResult& r : queue.run({}))
            failed += r.state != JobResult::State::Done;
    });
    // A failed job may have stopped early and made the batch look cheap, so a single failure voids
    // the cost.
    if (failed > 0)
        throw std::runtime_error(std::to_string(failed) + " jobs failed");
    return cost;
}

// One aeval run per clip, `at_once` of them at a time.
Cost run_aeval_loop(const QStringList& clips, const QString& out, int at_once)
{
    // The threads are local to the measured step: their destructors join them before measure reads
    // the clock, so the time covers the last clip to finish.
    return measure([&] {
        // Declared before the threads, so it is destroyed after they are joined.
        std::atomic<int> next{0};
        const auto work = [&] {
            // The atomic increment gives each index to one thread, so no clip is done twice and no
            // two threads write the same output. With 40 clips and two threads, the last fetches
            // yield 40 and 41, and both loops end.
            for (int i = next++; i < clips.size(); i = next++)
                ffmpeg_mirror(clips[i], QDir(out).filePath(QStringLiteral("aeval%1.mp4").arg(i)));
        };
        std::vector<std::jthread> extra;
        // Counts from 1 because the calling thread works too: at_once = 2 starts one extra thread,
        // at_once = 1 none.
        for (int t = 1; t < at_once; ++t)
            extra.emplace_back(work);
        work();
    });
}

void print_cost(const char* way, const Cost& cost, int clips)
{
    std::printf("    %-28s wall %7.3f s", way, cost.wall);
    // A negative CPU time means unknown and is left out. Otherwise 20 s over 40 clips prints as
    // 0.500 s a clip.
    if (cost.cpu >= 0)
        std::printf(", CPU %7.3f s (%.3f s a clip)", cost.cpu, cost.cpu / clips);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

void batch_row(const QString& folder, int clips, int seconds)
{
    const VideoProcessor engine;
    const QStringList list = clip_copies(folder, QStringLiteral("batch-sources"), clips, seconds);
    const int side = JobQueue::default_jobs();

    const Cost sequential = run_queue(engine, list, fresh_folder(folder, QStringLiteral("batch-1")), 1);
    print_cost("jobs one at a time", sequential, clips);
    const Cost parallel = run_queue(engine, list, fresh_folder(folder, QStringLiteral("batch-n")), side);
    std::printf("    (side by side: %d jobs at once)\n", side);
    print_cost("jobs side by side", parallel, clips);
    const Cost loop = run_aeval_loop(list, fresh_folder(folder, QStringLiteral("aeval-1")), 1);
    print_cost("aeval loop", loop, clips);
    const Cost loop2 = run_aeval_loop(list, fresh_folder(folder, QStringLiteral("aeval-2")), 2);
    print_cost("aeval loop, two at a time", loop2, clips);

    // A ratio below 1 means the way named first was faster: 10 s side by side against 25 s one at
    // a time gives 0.40.
    std::printf("    wall ratios: side by side / one at a time %.2f; side by side / aeval loop %.2f;\n"
                "                 side by side / aeval two at a time %.2f; aeval two at a time / aeval loop %.2f\n",
                parallel.wall / sequential.wall, parallel.wall / loop.wall, parallel.wall / loop2.wall,
                loop2.wall / loop.wall);
    std::fflush(stdout);
    // These names must match the folders made above, the clips' own included.
    for (const char* name : {"batch-sources", "batch-1", "batch-n", "aeval-1", "aeval-2"})
        QDir(QDir(folder).filePath(QLatin1StringView(name))).removeRecursively();
}

}  // namespace bench
