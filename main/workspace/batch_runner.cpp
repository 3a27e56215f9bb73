#include "workspace/batch_runner.h"

#include "workspace/batch_log.h"

#include <cancel_token.h>
#include <job_error.h>
#include <output_name.h>
#include <video_processor.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <atomic>
#include <exception>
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
    // The engine kills ffmpeg and removes its temporary folder; the batch
    // thread removes the unfinished output and ends without a finish.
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
    const CancelToken* cancel = &stop->cancel;
    // Posts `call` to the interface thread, as everything this thread reports.
    const auto post = [this](auto call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); };
    // The user's stop: the files from `index` on were not handled.
    const auto end_stopped = [&](qsizetype index, int ok, const QStringList& fails, const QStringList& reasons) {
        const QStringList left = plan.files.mid(index);
        post([this, tab, left] { emit stopped(tab, left); });
        post([this, tab, ok, fails, reasons] { _batch_done(tab, ok, fails, reasons); });
    };
    // Everything reaches the interface thread as a queued call on this
    // runner, which outlives the thread (its destructor joins it).
    const auto progress = [this, tab](const QString& path, double value, const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, tab, path, value, text] { emit this->progress(tab, path, value, text); },
            Qt::QueuedConnection);
    };
    const bool restore = tab == Tab::rest;

    int ok = 0;
    QStringList fails, reasons;
    for (qsizetype index = 0; index < plan.files.size(); ++index) {
        const QString& path = plan.files.at(index);
        if (cancel->cancelled()) {
            if (stop->by_user)
                end_stopped(index, ok, fails, reasons);
            return;  // the window is closing: nobody waits for a summary
        }
        progress(path, 5, PREPARING);
        QString output;
        QString reason;
        QString details;
        try {
            // Created exclusively: nothing can take the name before the job writes it.
            output = output_name::reserve(path, plan.out_dir, plan.suffix);
            const auto report = [&](int percent, const QString& text) { progress(path, percent, text); };
            const bool written = restore ? engine_.restore_video(path, output, report, cancel)
                                         : engine_.process_video(path, output, report, cancel);
            if (!written)
                throw JobError(QStringLiteral("job failed"));
            progress(path, 100, DONE);
            post([this, tab, path, output] { emit file_done(tab, path, output); });
            ++ok;
            continue;
        } catch (const JobError& error) {
            reason = error.text();
            details = error.details();
        } catch (const std::exception& error) {
            reason = QString::fromLocal8Bit(error.what());
        } catch (...) {
            reason = QStringLiteral("unknown error");
        }
        // Whatever the job left under the reserved name goes, so the next
        // file of the same name takes the free name.
        if (!output.isEmpty())
            QFile::remove(output);
        if (cancel->cancelled()) {
            if (stop->by_user)
                end_stopped(index, ok, fails, reasons);
            return;
        }
        qCDebug(lcBatch) << "file failed:" << QFileInfo(path).fileName() << reason.left(200);
        fails.append(QFileInfo(path).fileName());
        reasons.append(reason);
        progress(path, 0, FAILED);
        post([this, tab, path, reason, details] { emit file_failed(tab, path, reason, details); });
    }
    post([this, tab, ok, fails, reasons] { _batch_done(tab, ok, fails, reasons); });
}

void BatchRunner::_batch_done(Tab tab, int ok, const QStringList& fails, const QStringList& reasons)
{
    if (thread_.joinable())
        thread_.join();
    processing_ = false;
    emit finished(tab, ok, fails, reasons);
}
