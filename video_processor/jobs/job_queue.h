#pragma once

#include "video_processor/cancel_token.h"
#include "video_processor/output/output_name.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class VideoProcessor;

// How one file of a batch ended.
struct JobResult {
    enum class State {
        NotStarted,  // the batch was stopped before this file was taken
        Done,        // `output` is written
        Failed,      // `error` says why; no output is left
        Cancelled,   // stopped while it ran; no output is left
    };
    State state = State::NotStarted;
    QString output;   // the file written (Done only), under the name it really got
    QString error;    // the job's error text (Failed, Cancelled)
    QString details;  // what the error holds behind its text (the media libraries' log), if anything
};

// Runs a batch of process or restore jobs, up to `jobs` at once. Output names
// are reserved (in memory, see output_name::reserve) in list order, each just
// before its job starts, so a name held by an earlier file is never handed to
// a later one; a failed file's name is free again once it ended. Stopping
// cancels the running jobs, which remove their unfinished outputs, and starts
// nothing more.
class JobQueue {
public:
    enum class Kind { Process, Restore };

    struct Plan {
        Kind kind = Kind::Process;
        QStringList files;
        QString out_dir;            // empty: beside each source
        QString suffix;             // output_name::PROCESSED_SUFFIX or RESTORED_SUFFIX
        int jobs = default_jobs();  // 1: one after another on the calling thread
    };

    // Called on the thread that runs the job (the calling thread or a worker),
    // possibly from several threads at once; each should return quickly (post
    // the news elsewhere). What one of them throws fails that file's job
    // (`finished` excepted: that is logged and ignored).
    struct Events {
        std::function<void(int index)> started;  // taken, before its name is reserved
        std::function<void(int index, int percent, const QString& text)> progress;
        std::function<void(int index, const JobResult& result)> finished;  // once per started file
    };

    // The number of cores, at least 1 and at most 4.
    static int default_jobs();

    JobQueue(const VideoProcessor& engine, Plan plan);

    // Blocks until every file was handled or `stop` was set and the running jobs
    // ended. Returns one result per file, in list order. Thread-safe to stop
    // through `stop` from any thread.
    QList<JobResult> run(const Events& events, const CancelToken* stop = nullptr) const;

private:
    struct Batch;
    void _work(Batch& batch) const;
    JobResult _run_one(Batch& batch, int index, output_name::Reservation& output) const;
    // NotStarted when `step` returns; otherwise what it threw, as a result.
    static JobResult _guarded(const std::function<void()>& step);
    // A throwing `finished` event is logged and otherwise ignored.
    static void _announce(const Batch& batch, int index, const JobResult& result);

    const VideoProcessor& engine_;
    Plan plan_;
};
