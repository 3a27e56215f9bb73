#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Builds queued items (tiles, by path) on the interface thread a slice at a
// time: each slice builds until `budget_ms` have gone (at least one item),
// then hands the thread back to the event loop, which lays out and paints
// before the next slice. Taking an item out of the queue costs O(1).
class ChunkedBuilder : public QObject {
    Q_OBJECT
public:
    ChunkedBuilder(QObject* parent, std::function<void(const QString&)> build, int budget_ms = 16);

    // Queues `keys` after those already waiting; none is built before this returns.
    void enqueue(const QStringList& keys);
    // Takes `key` out of the queue; true when it was waiting.
    bool drop(const QString& key);
    // Empties the queue.
    void clear();
    bool is_waiting(const QString& key) const { return waiting_.contains(key); }
    qsizetype waiting_count() const { return waiting_.size(); }

signals:
    // After each slice, with the number of items it built.
    void slice_built(int count);
    // The queue ran empty.
    void drained();

private:
    void _schedule();
    void _slice();

    std::function<void(const QString&)> build_;
    int budget_ms_;
    QStringList queue_;  // in order; entries no longer waiting are skipped
    qsizetype head_ = 0;
    QSet<QString> waiting_;
    bool scheduled_ = false;
};
