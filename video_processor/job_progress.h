#pragma once

#include <QString>

#include <functional>
#include <optional>

// A job's progress as the user sees it: 10 when it starts, then rising with
// the time read against the source's length up to 99, 100 once the output is
// in place. The text follows the percentage: "正在分析视频..." below 30, the
// transform's text below 60, "正在合成视频..." from 60. Each percentage is
// reported once, rising only; the first of each text is always reported.
class JobProgress {
public:
    static constexpr int FIRST = 10;
    static constexpr int TRANSFORM = 30;
    static constexpr int WRITING = 60;
    static constexpr int LAST_BEFORE_DONE = 99;

    JobProgress(std::function<void(int, const QString&)> report, QString transform_text);

    void start() { _show(FIRST); }
    // Read up to `position` seconds of a source of `duration` seconds (unknown: nothing shown).
    void read(double position, std::optional<double> duration);
    // All read; the output's index is being written.
    void writing_index() { _show(LAST_BEFORE_DONE); }
    void done(const QString& text);

private:
    void _show(int percent);
    QString _text(int percent) const;

    std::function<void(int, const QString&)> report_;
    QString transform_text_;
    int shown_ = 0;
};
