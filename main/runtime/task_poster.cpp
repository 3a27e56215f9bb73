/*
 * Queues callables from any thread onto the target's event loop until close() clears the target; a
 * task that throws is logged and dropped.
 */
#include "runtime/task_poster.h"

#include "runtime/runtime_log.h"

#include <QMetaObject>

#include <exception>

std::shared_ptr<TaskPoster> TaskPoster::create(QObject* target)
{
    return std::shared_ptr<TaskPoster>(new TaskPoster(target));
}

void TaskPoster::post(std::function<void()> task)
{
    // Held through the queuing, so once close() returns no post can still be using the target.
    std::lock_guard lock(mutex_);
    if (!target_)
        return;
    QMetaObject::invokeMethod(
        target_,
        [task = std::move(task)] {
            // A failing task abandons itself only; the event loop goes on.
            try {
                task();
            } catch (const std::exception& error) {
                qCWarning(lcRuntime) << "posted task failed:" << error.what();
            } catch (...) {
                qCWarning(lcRuntime) << "posted task failed";
            }
        },
        Qt::QueuedConnection);
}

void TaskPoster::close()
{
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}
