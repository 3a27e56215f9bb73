#include "workspace/batch_runner.h"

#include "workspace/batch_log.h"

#include <cancel_token.h>
#include <job_queue.h>
#include <video_processor.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <atomic>
#include <system_error>

namespace {

const QString PREPARING = QStringLiteral("准备…");
const QString DONE = QStringLiteral("✓ 完成");
const QString FAILED = QStringLiteral("✗ 失败");

}  // namespace

// Shared by the runner and its batch thread: the token kills the running
// job; `by_user` tells the user's stop (which still ends with a summary)
// from the window's close.
struct BatchRunner::Stop {
    CancelToken cancel;
    std::atomic<bool> by_user{false};
};

BatchRunner::BatchRunner(const VideoProcessor& engine, QObject* parent) : QObject(parent), engine_(engine) {}

BatchRunner::~BatchRunner() { stop(); }

bool BatchRunner::start(Tab tab, BatchPlan plan)
{
    if (processing_)
        return false;
    // The previous batch's thread posted its finish as its last act.
    if (thread_.joinable())
        thread_.join();
    auto stop = std::make_shared<Stop>();
    try {
        thread_ = std::thread([this, tab, plan = std::move(plan), stop] { _batch_thread(tab, plan, stop); });
    } catch (const std::system_error& error) {
        qCWarning(lcBatch) << "batch not started, no thread:" << error.what();
        return false;
    }
    stop_ = std::move(stop);
    processing_ = true;
    return true;
}

void BatchRunner::stop()
{
    if (!thread_.joinable())
        return;
    // Each job stops at its next packet and removes its unfinished output;
    // the batch thread ends without a finish.
    stop_->cancel.cancel();
    thread_.join();
}

void BatchRunner::stop_batch()
{
    if (!processing_ || !stop_)
        return;
    stop_->by_user = true;
    stop_->cancel.cancel();
}

void BatchRunner::_batch_thread(Tab tab, const BatchPlan& plan, const std::shared_ptr<Stop>& stop)
{
    // Everything reaches the interface thread as a queued call on this
    // runner, which outlives the thread (its destructor joins it).
    const auto post = [this](auto call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); };
    const auto progress = [this, tab, &post](const QString& path, double value, const QString& text) {
        post([this, tab, path, value, text] { emit this->progress(tab, path, value, text); });
    };

    JobQueue::Events events;
    events.started = [&](int index) { progress(plan.files.at(index), 5, PREPARING); };
    events.progress = [&](int index, int percent, const QString& text) {
        progress(plan.files.at(index), percent, text);
    };
    // Each tile moves as its own job ends; a job cut short by a stop says
    // nothing here (its file counts as not handled).
    events.finished = [&](int index, const JobResult& result) {
        const QString& path = plan.files.at(index);
        if (result.state == JobResult::State::Done) {
            progress(path, 100, DONE);
            post([this, tab, path, output = result.output] { emit file_done(tab, path, output); });
        } else if (result.state == JobResult::State::Failed) {
            qCDebug(lcBatch) << "file failed:" << QFileInfo(path).fileName() << result.error.left(200);
            progress(path, 0, FAILED);
            post([this, tab, path, reason = result.error, details = result.details] {
                emit file_failed(tab, path, reason, details);
            });
        }
    };

    const JobQueue queue(engine_, {tab == Tab::rest ? JobQueue::Kind::Restore : JobQueue::Kind::Process, plan.files,
                                   plan.out_dir, plan.suffix, std::max(1, plan.jobs)});
    const QList<JobResult> results = queue.run(events, &stop->cancel);
    if (stop->cancel.cancelled() && !stop->by_user)
        return;  // the window is closing: nobody waits for a summary

    // Counts and failed names follow the list, whatever order the jobs ended in.
    int ok = 0;
    QStringList fails, reasons, left;
    for (qsizetype index = 0; index < results.size(); ++index) {
        const JobResult& result = results.at(index);
        const QString& path = plan.files.at(index);
        switch (result.state) {
        case JobResult::State::Done: ++ok; break;
        case JobResult::State::Failed:
            fails.append(QFileInfo(path).fileName());
            reasons.append(result.error);
            break;
        case JobResult::State::Cancelled:
        case JobResult::State::NotStarted: left.append(path); break;
        }
    }
    if (stop->by_user)
        post([this, tab, left] { emit stopped(tab, left); });
    post([this, tab, ok, fails, reasons] { _batch_done(tab, ok, fails, reasons); });
}

void BatchRunner::_batch_done(Tab tab, int ok, const QStringList& fails, const QStringList& reasons)
{
    if (thread_.joinable())
        thread_.join();
    processing_ = false;
    emit finished(tab, ok, fails, reasons);
}
