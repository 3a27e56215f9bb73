#pragma once

#include <QImage>
#include <QString>

#include <atomic>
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

    ThumbnailPool(const ThumbnailPool&) = delete;
    ThumbnailPool& operator=(const ThumbnailPool&) = delete;

    // `deliver` runs on the interface thread, only when an image was made.
    // A request whose `gone` flag is set by the time a worker reaches it is skipped.
    void request(const QString& filepath, std::function<void(const QImage&)> deliver,
                 std::shared_ptr<const std::atomic<bool>> gone = {});
    // Drops queued work, kills running ffmpeg children and waits for the workers.
    // Final: later requests are dropped.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};
