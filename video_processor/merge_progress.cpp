/*
 * Joins arbitrarily cut output into lines and turns the written time in them into a rising
 * percentage. State between calls is the unfinished line, the skip flag and the last percentage
 * shown.
 */
#include "merge_progress.h"

#include <algorithm>
#include <cmath>

namespace {

// A progress line is "key=value" and short; anything longer is not ffmpeg's.
constexpr qsizetype MAX_LINE = 1024;

const QByteArray OUT_TIME_US = "out_time_us=";

}  // namespace

MergeProgress::MergeProgress(std::optional<double> duration_seconds, std::function<void(int percent)> report)
    : report_(std::move(report))
{
    // The duration is a divisor later, so NaN, infinity, zero and negatives leave it unset, which
    // silences _line.
    if (duration_seconds && std::isfinite(*duration_seconds) && *duration_seconds > 0)
        duration_ = duration_seconds;
}

void MergeProgress::feed(const QByteArray& chunk)
{
    qsizetype from = 0;
    for (qsizetype end = chunk.indexOf('\n'); end >= 0; end = chunk.indexOf('\n', from)) {
        // The newline that ends an overlong line discards its tail; normal reading resumes after
        // it.
        if (!overlong_)
            _line((partial_ + chunk.mid(from, end - from)).trimmed());
        partial_.clear();
        overlong_ = false;
        from = end + 1;
    }
    if (overlong_)
        return;
    partial_ += chunk.mid(from);
    if (partial_.size() > MAX_LINE) {  // not ffmpeg's: skip to the next line end
        partial_.clear();
        overlong_ = true;
    }
}

void MergeProgress::_line(const QByteArray& line)
{
    if (!duration_ || !report_ || !line.startsWith(OUT_TIME_US))
        return;
    bool ok = false;
    const qlonglong micros = line.mid(OUT_TIME_US.size()).toLongLong(&ok);  // "N/A" before the first packet
    if (!ok || micros <= 0)
        return;
    const double share = std::min(1.0, static_cast<double>(micros) / 1e6 / *duration_);
    // With a 10 s duration, 5000000 gives a share of 0.5 and 60 + floor(19.5) = 79.
    const int percent = FIRST + static_cast<int>(std::floor(share * (LAST - FIRST)));
    // shown_ starts at FIRST, so 60 itself is not reported.
    if (percent <= shown_)
        return;
    shown_ = percent;
    report_(percent);
}
