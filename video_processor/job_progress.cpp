/*
 * Turns the time read into a percentage and hands it to a callback, which may be empty. Reports go
 * through _show(), which drops a value that does not exceed `shown_`; done() bypasses it and sets
 * `shown_` to 100, so nothing is shown after it.
 */
#include "video_processor/job_progress.h"

#include <algorithm>
#include <cmath>

JobProgress::JobProgress(std::function<void(int, const QString&)> report, QString transform_text)
    : report_(std::move(report)), transform_text_(std::move(transform_text))
{
}

void JobProgress::read(double position, std::optional<double> duration)
{
    if (!duration || *duration <= 0)
        return;
    const double share = std::clamp(position / *duration, 0.0, 1.0);
    // Half of the source read gives 10 + floor(0.5 * 89) = 54.
    _show(FIRST + static_cast<int>(std::floor(share * (LAST_BEFORE_DONE - FIRST))));
}

void JobProgress::done(const QString& text)
{
    shown_ = 100;
    if (report_)
        report_(100, text);
}

QString JobProgress::_text(int percent) const
{
    if (percent < TRANSFORM)
        return QStringLiteral("正在分析视频...");
    if (percent < WRITING)
        return transform_text_;
    return QStringLiteral("正在合成视频...");
}

void JobProgress::_show(int percent)
{
    if (percent <= shown_)
        return;
    // A step skipped over still shows its text once, at its own percentage.
    for (const int step : {FIRST, TRANSFORM, WRITING}) {
        // A jump from 10 to 70 reports 30 and 60 first. A step equal to `percent` is left to the
        // report below, so it is not sent twice.
        if (shown_ < step && step < percent) {
            shown_ = step;
            if (report_)
                report_(step, _text(step));
        }
    }
    shown_ = percent;
    if (report_)
        report_(percent, _text(percent));
}
