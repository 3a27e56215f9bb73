#include "workspace/batch_runner.h"

#include "runtime/result_relay.h"
#include "workspace/batch_log.h"

#include "video_processor/cancel_token.h"
#include "video_processor/video_processor.h"

#include <QFileInfo>

#include <atomic>
#include <functional>
#include <system_error>

namespace {

const QString PREPARING = QStringLiteral("准备…");

}  // namespace

// Shared by the runner and its batch thread: the token kills the running
// job; `by_user` tells the user's stop (which still ends with a summary)
// from the window's close.
struct BatchRunner::Stop {
    CancelToken cancel;
    std::atomic<bool> by_user{false};
};

// Calls made on the interface thread for the batch thread.
class BatchRunner::Post : public ResultSender<std::function<void()>> {
    using ResultSender::ResultSender;
};

BatchRunner::BatchRunner(const VideoProcessor& engine, QObject* parent) : QObject(parent), engine_(engine) {}

BatchRunner::~BatchRunner() { stop_for_close(); }

bool BatchRunner::start(BatchPlan plan)
{
    if (processing_)
        return false;
    // The previous batch's thread posted its finish as its last act.
    if (thread_.joinable())
        thread_.join();
    auto stop = std::make_shared<Stop>();
    try {
        // Everything reaches the interface thread as a call on this runner,
        // which outlives the thread (its destructor joins it).
        const Post post(this, [](const std::function<void()>& call) { call(); });
        thread_ = std::thread([this, plan = std::move(plan), stop, post] { _batch_thread(plan, stop, post); });
    } catch (const std::system_error& error) {
        qCWarning(lcBatch) << "batch not started, no thread:" << error.what();
        return false;
    }
    stop_ = std::move(stop);
    processing_ = true;
    return true;
}

void BatchRunner::stop_for_close()
{
    if (!thread_.joinable())
        return;
    // Each job stops at its next packet and removes its unfinished output;
    // the batch thread ends without a finish.
    stop_->cancel.cancel();
    thread_.join();
}

void BatchRunner::stop_by_user()
{
    if (!processing_ || !stop_)
        return;
    stop_->by_user = true;
    stop_->cancel.cancel();
}

void BatchRunner::_batch_thread(const BatchPlan& plan, const std::shared_ptr<Stop>& stop, const Post& post)
{
    const auto progress = [this, &post](const QString& path, double value, const QString& text) {
        post.send([this, path, value, text] { emit this->progress(path, value, text); });
    };

    JobQueue::Events events;
    events.started = [&](int index) { progress(plan.files.at(index), 5, PREPARING); };
    events.progress = [&](int index, int percent, const QString& text) {
        progress(plan.files.at(index), percent, text);
    };
    // Each file's outcome is told as its own job ends; a job cut short by a stop says
    // nothing here (its file counts as not handled).
    events.finished = [&](int index, const JobResult& result) {
        const QString& path = plan.files.at(index);
        if (result.state == JobResult::State::Done) {
            post.send([this, path, output = result.output] { emit file_done(path, output); });
        } else if (result.state == JobResult::State::Failed) {
            qCDebug(lcBatch) << "file failed:" << QFileInfo(path).fileName() << result.error.left(200);
            post.send([this, path, reason = result.error, details = result.details] {
                emit file_failed(path, reason, details);
            });
        }
    };

    const JobQueue queue(engine_, {plan.kind, plan.files, plan.out_dir, plan.suffix, std::max(1, plan.jobs)});
    const QList<JobResult> results = queue.run(events, &stop->cancel);
    if (stop->cancel.cancelled() && !stop->by_user)
        return;  // the window is closing: nobody waits for a summary

    // The files not handled follow the list, whatever order the jobs ended in.
    int ok = 0;
    QStringList left;
    for (qsizetype index = 0; index < results.size(); ++index) {
        switch (results.at(index).state) {
        case JobResult::State::Done: ++ok; break;
        case JobResult::State::Failed: break;
        case JobResult::State::Cancelled:
        case JobResult::State::NotStarted: left.append(plan.files.at(index)); break;
        }
    }
    if (stop->by_user)
        post.send([this, left] { emit stopped(left); });
    post.send([this, ok] { _batch_done(ok); });
}

void BatchRunner::_batch_done(int ok)
{
    if (thread_.joinable())
        thread_.join();
    processing_ = false;
    emit finished(ok);
}
