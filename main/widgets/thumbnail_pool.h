#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class TaskPoster;

// Grabs a video's frame at 1 s with ffmpeg on a bounded set of workers (at
// most as many ffmpeg children as the machine has cores), cuts it to the
// thumbnail's aspect and scales it to 200 x 113 with Lanczos. Every failure
// is silent.
class ThumbnailPool {
public:
    // `ffmpeg_program`: the file to start (empty: no thumbnails). 0 workers: one per core.
    ThumbnailPool(QString ffmpeg_program, std::shared_ptr<TaskPoster> poster, int max_children = 0);
    ~ThumbnailPool();

    // `deliver` runs on the interface thread, only when an image was made.
    void request(const QString& filepath, std::function<void(const QImage&)> deliver);
    // Drops queued work, kills running ffmpeg children and waits for the workers.
    void stop();
};
