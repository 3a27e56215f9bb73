#include "video_processor/jobs/job_queue.h"

#include "video_processor/job_error.h"
#include "video_processor/output/output_name.h"
#include "video_processor/video_processor.h"

#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcJobs, "orvane.jobs")

constexpr int MAX_JOBS = 4;

bool stopped(const CancelToken* stop) { return stop && stop->cancelled(); }

}  // namespace

// What the workers of one run share; `mutex` guards `next` and `results`.
struct JobQueue::Batch {
    const Events& events;
    const CancelToken* stop;
    std::mutex mutex;
    int next = 0;
    QList<JobResult> results;
};

int JobQueue::default_jobs() { return std::clamp(QThread::idealThreadCount(), 1, MAX_JOBS); }

JobQueue::JobQueue(const VideoProcessor& engine, Plan plan) : engine_(engine), plan_(std::move(plan)) {}

QList<JobResult> JobQueue::run(const Events& events, const CancelToken* stop) const
{
    Batch batch{events, stop, {}, 0, QList<JobResult>(plan_.files.size())};
    const auto workers = static_cast<int>(std::clamp<qsizetype>(plan_.files.size(), 1, std::max(1, plan_.jobs)));
    {
        std::vector<std::jthread> extra;  // joined when this scope ends, however it ends
        for (int i = 1; i < workers; ++i) {
            try {
                extra.emplace_back([this, &batch] { _work(batch); });
            } catch (const std::system_error& e) {
                // Fewer jobs at once, not a failed batch.
                qCWarning(lcJobs) << "could not start a worker thread:" << e.what();
                break;
            }
        }
        _work(batch);
    }
    return batch.results;
}

void JobQueue::_work(Batch& batch) const
{
    for (;;) {
        int index = 0;
        JobResult result;
        output_name::Reservation output;
        {
            // Taking the next file and reserving its name happen under one lock,
            // so names are reserved in list order whatever thread takes a file.
            const std::lock_guard lock(batch.mutex);
            if (batch.next >= plan_.files.size() || stopped(batch.stop))
                return;
            index = batch.next++;
            result = _guarded([&] {
                if (batch.events.started)
                    batch.events.started(index);
                output = output_name::reserve(plan_.files.at(index), plan_.out_dir, plan_.suffix);
            });
        }
        if (result.state == JobResult::State::NotStarted)
            result = _run_one(batch, index, output);
        // A failed job's name is free again for the files after it.
        output = {};
        _announce(batch, index, result);
        const std::lock_guard lock(batch.mutex);
        batch.results[index] = result;
    }
}

JobResult JobQueue::_run_one(Batch& batch, int index, output_name::Reservation& output) const
{
    const QString& file = plan_.files.at(index);
    const auto report = [&](int percent, const QString& text) {
        if (batch.events.progress)
            batch.events.progress(index, percent, text);
    };
    // A job that returns has written its output; every failure throws.
    JobResult result = _guarded([&] {
        if (plan_.kind == Kind::Restore)
            engine_.restore_video(file, output.path(), report, batch.stop, &output);
        else
            engine_.process_video(file, output.path(), report, batch.stop, &output);
    });
    if (result.state == JobResult::State::NotStarted) {
        result.state = JobResult::State::Done;
        result.output = output.path();  // where the job put it, if the name was taken meanwhile
    }
    return result;
}

JobResult JobQueue::_guarded(const std::function<void()>& step)
{
    JobResult result;
    try {
        step();
    } catch (const JobError& e) {
        result.state = e.cancelled() ? JobResult::State::Cancelled : JobResult::State::Failed;
        result.error = e.text();
        result.details = e.details();
    } catch (const std::exception& e) {
        result.state = JobResult::State::Failed;
        result.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.state = JobResult::State::Failed;
        result.error = QStringLiteral("未知错误");
    }
    return result;
}

void JobQueue::_announce(const Batch& batch, int index, const JobResult& result)
{
    if (!batch.events.finished)
        return;
    try {
        batch.events.finished(index, result);
    } catch (const std::exception& e) {
        qCWarning(lcJobs) << "the finished event of file" << index << "threw:" << e.what();
    } catch (...) {
        qCWarning(lcJobs) << "the finished event of file" << index << "threw";
    }
}
