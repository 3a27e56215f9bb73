/*
 * Runs a build callback over queued keys in slices started by zero-delay timers. waiting_ says
 * what still has to be built and queue_ only keeps the order, so drop() leaves its entry in queue_
 * for a later slice to skip.
 */
#include "workspace/chunked_builder.h"

#include <QElapsedTimer>
#include <QTimer>

ChunkedBuilder::ChunkedBuilder(QObject* parent, std::function<void(const QString&)> build, int budget_ms)
    : QObject(parent), build_(std::move(build)), budget_ms_(budget_ms)
{
}

void ChunkedBuilder::enqueue(const QStringList& keys)
{
    for (const QString& key : keys) {
        if (waiting_.contains(key))
            continue;
        waiting_.insert(key);
        queue_.append(key);
    }
    _schedule();
}

bool ChunkedBuilder::drop(const QString& key) { return waiting_.remove(key); }

void ChunkedBuilder::clear()
{
    waiting_.clear();
    queue_.clear();
    head_ = 0;
}

void ChunkedBuilder::_schedule()
{
    // At most one timer is pending, so several enqueue() calls in a row share the next slice.
    if (scheduled_ || waiting_.isEmpty())
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] { _slice(); });
}

void ChunkedBuilder::_slice()
{
    scheduled_ = false;
    QElapsedTimer clock;
    clock.start();
    int built = 0;
    while (head_ < queue_.size()) {
        if (built > 0 && clock.elapsed() >= budget_ms_)
            break;
        // A copy, because the callback may call enqueue() or clear() and so change queue_ under a
        // reference.
        const QString key = queue_.at(head_++);
        if (!waiting_.remove(key))
            continue;  // dropped while it waited
        build_(key);
        ++built;
    }
    if (head_ >= queue_.size()) {
        queue_.clear();
        head_ = 0;
    }
    emit slice_built(built);
    if (waiting_.isEmpty())
        emit drained();
    else
        _schedule();
}
