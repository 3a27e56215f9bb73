#pragma once

#include "video_processor/jobs/job_queue.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <thread>

class CancelToken;
class VideoProcessor;

// What a batch works on: copies taken when it starts, so the interface
// thread's lists and folders are never shared with the batch thread.
struct BatchPlan {
    JobQueue::Kind kind = JobQueue::Kind::Process;
    QStringList files;
    QString out_dir;  // empty: each file's own folder
    QString suffix;   // before ".mp4" in each output's name
    int jobs = 1;     // files handled at once
};

// Works through a batch's files on a thread of its own, `jobs` files at
// once: process_video or restore_video by the plan's kind, each output under
// a reserved name that never overwrites a file. Its signals are emitted on
// the interface thread, in the order the batch reached them; `finished`
// comes after every other signal of its batch.
class BatchRunner : public QObject {
    Q_OBJECT
public:
    explicit BatchRunner(const VideoProcessor& engine, QObject* parent = nullptr);
    // Stops a running batch (stop_for_close()).
    ~BatchRunner() override;

    // From a successful start until `finished` is emitted.
    bool processing() const { return processing_; }

    // Starts a batch unless one runs; false when it did not start (a batch
    // runs, or no thread could be had).
    bool start(BatchPlan plan);
    // The window's close: stops the running jobs at their next packet, removes
    // their unfinished outputs, and waits for the batch thread to end.
    // The stopped batch emits nothing more.
    void stop_for_close();
    // The user's stop: like stop_for_close(), without waiting, and the batch
    // still ends with `stopped` and `finished`.
    void stop_by_user();

signals:
    // A file's job is under way: "准备…" as its turn comes, then the engine's steps.
    void progress(const QString& path, double value, const QString& text);
    // A file's job wrote `output`.
    void file_done(const QString& path, const QString& output);
    // A file failed: the error's text and its job's library log, if any (raw).
    // The one word of each failure: `finished` only counts.
    void file_failed(const QString& path, const QString& reason, const QString& details);
    // Before `finished` of a stopped batch: the files not done nor failed, in list order.
    void stopped(const QStringList& left);
    // `ok`: the files whose output was written.
    void finished(int ok);

private:
    struct Stop;
    class Post;
    void _batch_thread(const BatchPlan& plan, const std::shared_ptr<Stop>& stop, const Post& post);
    void _batch_done(int ok);

    const VideoProcessor& engine_;
    bool processing_ = false;
    std::thread thread_;
    std::shared_ptr<Stop> stop_;
};
