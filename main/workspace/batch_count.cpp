#include "workspace/batch_count.h"

#include <algorithm>
#include <cmath>

namespace {

// No estimate before this share of the batch is done: the first seconds of a
// job (opening and probing its source) say little about the rest.
constexpr double SHARE_BEFORE_ESTIMATE = 0.02;

}  // namespace

BatchCount::BatchCount(int total) : percent_(std::max(total, 0), 0.0), ended_(std::max(total, 0), false) {}

void BatchCount::set_progress(int index, double percent)
{
    // A report arriving after the file ended is dropped, so its share stays at 100.
    if (index < 0 || index >= percent_.size() || ended_.at(index))
        return;
    percent_[index] = std::clamp(percent, 0.0, 100.0);
}

void BatchCount::set_finished(int index)
{
    // A repeated finish is ignored, which keeps finished_ from passing total().
    if (index < 0 || index >= percent_.size() || ended_.at(index))
        return;
    ended_[index] = true;
    percent_[index] = 100.0;
    ++finished_;
}

double BatchCount::done_share() const
{
    // An empty batch counts as done; this also avoids dividing by zero.
    if (percent_.isEmpty())
        return 1.0;
    double sum = 0;
    for (const double p : percent_)
        sum += p;
    return sum / (100.0 * static_cast<double>(percent_.size()));
}

std::optional<double> BatchCount::remaining_seconds(qint64 elapsed_ms) const
{
    const double share = done_share();
    if (share < SHARE_BEFORE_ESTIMATE || share >= 1.0 || elapsed_ms <= 0)
        return std::nullopt;
    const double elapsed = static_cast<double>(elapsed_ms) / 1000.0;
    // 30 s at share 0.25 gives 30 * 0.75 / 0.25 = 90 s, shown as 2 minutes.
    return elapsed * (1.0 - share) / share;
}

QString BatchCount::text(qint64 elapsed_ms) const
{
    QString text = QStringLiteral("%1/%2").arg(finished_).arg(total());
    if (const auto seconds = remaining_seconds(elapsed_ms))
        text += QStringLiteral(" · ") + remaining_text(*seconds);
    return text;
}

QString BatchCount::remaining_text(double seconds)
{
    if (seconds < 60.0)
        return QStringLiteral("剩余不到 1 分钟");
    const auto minutes = static_cast<long long>(std::llround(seconds / 60.0));
    return QStringLiteral("剩余约 %1 分钟").arg(std::max(minutes, 1LL));
}

QString BatchCount::files_text(qsizetype n) { return QStringLiteral("%1 个文件").arg(n); }
