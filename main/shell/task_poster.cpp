/*
 * Queues tasks from other threads onto the target's thread until close() clears the target.
 */
#include "task_poster.h"

#include <QMetaObject>

std::shared_ptr<TaskPoster> TaskPoster::create(QObject* target)
{
    return std::shared_ptr<TaskPoster>(new TaskPoster(target));
}

void TaskPoster::post(std::function<void()> task)
{
    // Held through invokeMethod, so close() cannot return while a post is using target_.
    std::lock_guard lock(mutex_);
    if (!target_)
        return;
    QMetaObject::invokeMethod(
        target_,
        [task = std::move(task)] {
            // A failing task abandons itself only; the event loop goes on.
            try {
                task();
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}

void TaskPoster::close()
{
    // Only later posts are dropped; tasks already queued still run while the target lives.
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}
