#pragma once

#include <QList>
#include <QString>

#include <optional>

// The tab's count label while its batch runs: "3/40 · 剩余约 2 分钟".
//
// The estimate follows the work done, not the files done: every file counts
// as one unit and a running file by its tile's percent, so a batch of jobs
// side by side estimates as well as one at a time. Time is passed in, so the
// estimate is the same whatever clock drives it.
class BatchCount {
public:
    explicit BatchCount(int total);

    // The file at `index` (list order) reached `percent` (0 to 100).
    void set_progress(int index, double percent);
    // The file at `index` ended, whether done or failed.
    void set_finished(int index);

    int total() const { return static_cast<int>(percent_.size()); }
    int finished() const { return finished_; }
    // The share of the work done, 0 to 1.
    double done_share() const;
    // Seconds left after `elapsed_ms` of running; none until enough is done
    // to tell (the first reports say little about the rest).
    std::optional<double> remaining_seconds(qint64 elapsed_ms) const;
    // "3/40", and " · 剩余约 2 分钟" once there is an estimate.
    QString text(qint64 elapsed_ms) const;

    // "剩余约 {m} 分钟" (rounded, at least 1) for a minute or more, "剩余不到 1 分钟" below.
    static QString remaining_text(double seconds);
    // The label outside a batch: "{n} 个文件".
    static QString files_text(qsizetype n);

private:
    QList<double> percent_;
    QList<bool> ended_;
    int finished_ = 0;
};
