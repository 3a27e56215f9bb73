#pragma once

#include "widgets/frame_grab.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QObject;

// Makes the tiles' pictures (a video's frame at 1 s, cut to the thumbnail's
// aspect and scaled to 200 x 113) on a bounded set of workers: at most as
// many grabs at once as the machine has cores. Every failure is silent.
class ThumbnailPool {
public:
    // How one picture is made; grab_thumbnail in the app.
    using Grab = std::function<QImage(const QString& filepath, QSize thumb, const GrabStop& stop)>;

    // 0 workers: one per core.
    explicit ThumbnailPool(int workers = 0, Grab grab = grab_thumbnail);
    ~ThumbnailPool();

    ThumbnailPool(const ThumbnailPool&) = delete;
    ThumbnailPool& operator=(const ThumbnailPool&) = delete;

    // Interface thread. `deliver` runs there, only when an image was made and
    // `context` still lives. A request whose `context` is destroyed by the time
    // a worker reaches it is skipped; destroyed while its grab runs, the grab
    // stops at its next packet.
    void request(const QString& filepath, QObject* context, std::function<void(const QImage&)> deliver);
    // Requests not yet through (queued or being grabbed); a picture made is
    // posted before its request stops counting here.
    std::size_t pending() const;
    // Drops queued work, stops running grabs and waits for the workers.
    // Final: later requests are dropped.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};
