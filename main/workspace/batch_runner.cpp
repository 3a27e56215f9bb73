#include "workspace/batch_runner.h"

#include "workspace/batch_log.h"

#include <cancel_token.h>
#include <job_error.h>
#include <output_name.h>
#include <video_processor.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <exception>
#include <system_error>

namespace {

const QString PREPARING = QStringLiteral("准备…");
const QString DONE = QStringLiteral("✓ 完成");
const QString FAILED = QStringLiteral("✗ 失败");

}  // namespace

BatchRunner::BatchRunner(const VideoProcessor& engine, QObject* parent) : QObject(parent), engine_(engine) {}

BatchRunner::~BatchRunner() { stop(); }

bool BatchRunner::start(Tab tab, BatchPlan plan)
{
    if (processing_)
        return false;
    // The previous batch's thread posted its finish as its last act.
    if (thread_.joinable())
        thread_.join();
    auto cancel = std::make_shared<CancelToken>();
    try {
        thread_ = std::thread([this, tab, plan = std::move(plan), cancel] { _batch_thread(tab, plan, cancel); });
    } catch (const std::system_error& error) {
        qCWarning(lcBatch) << "batch not started, no thread:" << error.what();
        return false;
    }
    cancel_ = std::move(cancel);
    processing_ = true;
    return true;
}

void BatchRunner::stop()
{
    if (!thread_.joinable())
        return;
    // The engine kills ffmpeg and removes its temporary folder; the batch
    // thread removes the unfinished output and ends without a finish.
    cancel_->cancel();
    thread_.join();
}

void BatchRunner::_batch_thread(Tab tab, const BatchPlan& plan, const std::shared_ptr<CancelToken>& cancel)
{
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
    for (const QString& path : plan.files) {
        if (cancel->cancelled())
            return;  // the window is closing: nobody waits for a summary
        progress(path, 5, PREPARING);
        QString output;
        QString reason;
        try {
            // Created exclusively: nothing can take the name before the job writes it.
            output = output_name::reserve(path, plan.out_dir, plan.suffix);
            const auto report = [&](int percent, const QString& text) { progress(path, percent, text); };
            const bool written = restore ? engine_.restore_video(path, output, report, cancel.get())
                                         : engine_.process_video(path, output, report, cancel.get());
            if (!written)
                throw JobError(QStringLiteral("job failed"));
            progress(path, 100, DONE);
            ++ok;
            continue;
        } catch (const JobError& error) {
            reason = error.text();
        } catch (const std::exception& error) {
            reason = QString::fromLocal8Bit(error.what());
        } catch (...) {
            reason = QStringLiteral("unknown error");
        }
        // Whatever the job left under the reserved name goes, so the next
        // file of the same name takes the free name.
        if (!output.isEmpty())
            QFile::remove(output);
        if (cancel->cancelled())
            return;
        qCDebug(lcBatch) << "file failed:" << QFileInfo(path).fileName() << reason.left(200);
        fails.append(QFileInfo(path).fileName());
        reasons.append(reason);
        progress(path, 0, FAILED);
    }
    QMetaObject::invokeMethod(
        this, [this, tab, ok, fails, reasons] { _batch_done(tab, ok, fails, reasons); }, Qt::QueuedConnection);
}

void BatchRunner::_batch_done(Tab tab, int ok, const QStringList& fails, const QStringList& reasons)
{
    if (thread_.joinable())
        thread_.join();
    processing_ = false;
    emit finished(tab, ok, fails, reasons);
}
