#pragma once

#include "widgets/thumbnail_pool.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>

// The real frame grab, held by the test: each grab records its file, then
// waits until the test releases it or its stop answers true; a released grab
// runs grab_thumbnail on the file, a stopped one ends with no picture. Shows
// how many grabs a pool runs at once and which of them were stopped.
class HeldGrab {
public:
    HeldGrab();

    // For ThumbnailPool's constructor. Stays valid while the pool lives.
    ThumbnailPool::Grab grab() const;

    QStringList started() const;  // every grab that began, in order
    QStringList running() const;  // begun, neither released nor stopped
    QStringList stopped() const;  // ended by their stop while held
    QStringList done() const;     // ended, released or stopped
    int most_at_once() const;
    // Lets the held grab of `filepath` go on; false when none is held.
    bool release(const QString& filepath);

private:
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable changed;
        QStringList started, running, released, stopped, done;
        int most_at_once = 0;
    };
    QStringList list(QStringList Shared::*which) const;

    std::shared_ptr<Shared> shared_;
};
