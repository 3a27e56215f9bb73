#pragma once

#include "workspace/tab.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <thread>

class CancelToken;
class VideoProcessor;

// What a batch works on: copies taken when it starts, so the interface
// thread's lists and folders are never shared with the batch thread.
struct BatchPlan {
    QStringList files;
    QString out_dir;  // empty: each file's own folder
    QString suffix;   // before ".mp4" in each output's name
    int jobs = 1;     // files handled at once
};

// Works through one tab's files on a thread of its own, `jobs` files at
// once: process_video on the process tab, restore_video on the restore
// tab, each output under a reserved name that never overwrites a file. Its
// signals are emitted on the interface thread, in the order the batch
// reached them; `finished` comes after every `progress` of its batch.
class BatchRunner : public QObject {
    Q_OBJECT
public:
    explicit BatchRunner(const VideoProcessor& engine, QObject* parent = nullptr);
    // Stops a running batch (stop()).
    ~BatchRunner() override;

    // From a successful start until `finished` is emitted.
    bool processing() const { return processing_; }

    // Starts a batch unless one runs; false when it did not start (a batch
    // runs, or no thread could be had).
    bool start(Tab tab, BatchPlan plan);
    // Window close: stops the running jobs at their next packet, removes their
    // unfinished outputs, and waits for the batch thread to end.
    // The stopped batch emits nothing more.
    void stop();
    // The user's stop: like stop(), without waiting, and the batch still
    // ends with `stopped` and `finished`.
    void stop_batch();

signals:
    void progress(Tab tab, const QString& path, double value, const QString& text);
    // A file's job wrote `output`.
    void file_done(Tab tab, const QString& path, const QString& output);
    // A file failed: the error's text and its job's library log, if any (raw).
    void file_failed(Tab tab, const QString& path, const QString& reason, const QString& details);
    // Before `finished` of a stopped batch: the files not done nor failed, in list order.
    void stopped(Tab tab, const QStringList& left);
    // `fails`: names of the failed files in list order; `reasons`: the error
    // text of each, in the same order (raw, from the engine or the system).
    void finished(Tab tab, int ok, const QStringList& fails, const QStringList& reasons);

private:
    struct Stop;
    void _batch_thread(Tab tab, const BatchPlan& plan, const std::shared_ptr<Stop>& stop);
    void _batch_done(Tab tab, int ok, const QStringList& fails, const QStringList& reasons);

    const VideoProcessor& engine_;
    bool processing_ = false;
    std::thread thread_;
    std::shared_ptr<Stop> stop_;
};
