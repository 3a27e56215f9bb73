/*
 * Holds real frame grabs at a gate. The function handed to the pool notes its file, then waits on
 * a condition variable until the test releases that file or the grab's stop answers true; only a
 * released one goes on to decode. The test reads and changes the same lists under the same mutex.
 */
#include "held_grab.h"

#include <algorithm>
#include <chrono>

HeldGrab::HeldGrab() : shared_(std::make_shared<Shared>()) {}

ThumbnailPool::Grab HeldGrab::grab() const
{
    // The closure has its own reference to the shared state, so a grab may outlive the HeldGrab it
    // came from.
    return [shared = shared_](const QString& filepath, QSize thumb, const GrabStop& stop) {
        {
            std::unique_lock lock(shared->mutex);
            shared->started << filepath;
            shared->running << filepath;
            shared->most_at_once = std::max(shared->most_at_once, static_cast<int>(shared->running.size()));
            // The stop is a plain predicate with nothing to wait on: look again now and then.
            while (!shared->released.contains(filepath) && !stop())
                shared->changed.wait_for(lock, std::chrono::milliseconds(5));
            shared->running.removeOne(filepath);
            if (!shared->released.contains(filepath)) {
                shared->stopped << filepath;
                shared->done << filepath;
                return QImage();
            }
        }
        // Runs outside the lock; otherwise other grabs and the test's queries would wait for a
        // whole decode.
        QImage image = grab_thumbnail(filepath, thumb, stop);
        std::lock_guard lock(shared->mutex);
        shared->done << filepath;
        return image;
    };
}

QStringList HeldGrab::list(QStringList Shared::*which) const
{
    std::lock_guard lock(shared_->mutex);
    return (*shared_).*which;
}

QStringList HeldGrab::started() const { return list(&Shared::started); }
QStringList HeldGrab::running() const { return list(&Shared::running); }
QStringList HeldGrab::stopped() const { return list(&Shared::stopped); }
QStringList HeldGrab::done() const { return list(&Shared::done); }

int HeldGrab::most_at_once() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->most_at_once;
}

bool HeldGrab::release(const QString& filepath)
{
    {
        std::lock_guard lock(shared_->mutex);
        // A file still queued gives false. Released paths are kept, so a later grab of the same
        // file would not wait.
        if (!shared_->running.contains(filepath))
            return false;
        shared_->released << filepath;
    }
    shared_->changed.notify_all();
    return true;
}
