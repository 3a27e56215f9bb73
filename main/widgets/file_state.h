#pragma once

#include <QString>

// Where one listed file stands: set by its batch's news, shown by its tile.
// A file no batch has taken yet is waiting.
struct FileState {
    enum class Outcome {
        waiting,
        running,  // its job is under way: `percent` and `step`
        done,     // its output is written
        failed,   // `reason` says why
        stopped,  // the user stopped its batch before it ended; it can run again
    };

    Outcome outcome = Outcome::waiting;
    double percent = 0;  // running: how far the job is, 0 to 100
    QString step;        // running: the job's step ("准备…", "正在处理音频...")
    QString reason;      // failed: why, one line

    static FileState running(double percent, const QString& step) { return {Outcome::running, percent, step, {}}; }
    static FileState done() { return {Outcome::done, 100, {}, {}}; }
    static FileState failed(const QString& reason) { return {Outcome::failed, 0, {}, reason}; }
    static FileState stopped() { return {Outcome::stopped, 0, {}, {}}; }
};
