#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// Follows ffmpeg's "-progress" output during the merge and turns the time
// written so far, against the source's duration, into the job's percentage:
// from FIRST (the merge starts) up to LAST (everything written; the job
// reports 100 itself once ffmpeg has ended). Each percentage is reported once,
// rising only.
class MergeProgress {
public:
    static constexpr int FIRST = 60;
    static constexpr int LAST = 99;

    // Without a duration (unknown, or zero) nothing is reported.
    MergeProgress(std::optional<double> duration_seconds, std::function<void(int percent)> report);

    // A piece of ffmpeg's progress output, cut anywhere.
    void feed(const QByteArray& chunk);

private:
    void _line(const QByteArray& line);

    std::optional<double> duration_;
    std::function<void(int)> report_;
    QByteArray partial_;  // the unfinished last line
    bool overlong_ = false;
    int shown_ = FIRST;
};
