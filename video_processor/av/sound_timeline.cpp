#include "video_processor/av/sound_timeline.h"

#include <algorithm>
#include <cmath>

namespace {

// What rounding a timestamp may cost, on top of one tick of its time base.
constexpr double JITTER = 0.001;
// Without a declared length, the longest hole taken as one.
constexpr double LONGEST_GAP = 60.0;
// Slack past the declared length for the end of a gap.
constexpr double SPAN_SLACK = 1.0;
// The most sound a source plausibly repeats; a timestamp further back is
// broken, not a repeat.
constexpr double LONGEST_OVERLAP = 2.0;

}  // namespace

SoundTimeline::SoundTimeline(double tick, std::optional<double> end)
    : tolerance_(JITTER + std::max(tick, 0.0)),
      last_time_(end ? std::optional<double>(*end + SPAN_SLACK) : std::nullopt)
{
}

SoundTimeline::Placement SoundTimeline::place(std::optional<double> seconds, std::int64_t samples, int rate)
{
    Placement placement;
    if (rate <= 0 || samples <= 0)
        return placement;
    if (!next_ && seconds)
        next_ = *seconds;
    if (seconds) {
        const double at = *seconds - shift_;
        const double jump = at - *next_;
        const double latest = last_time_.value_or(*next_ + LONGEST_GAP);
        if (jump > tolerance_ && at <= latest) {
            placement.silence = std::llround(jump * rate);
        } else if (jump < -tolerance_ && -jump <= LONGEST_OVERLAP) {
            placement.drop = std::min<std::int64_t>(samples, std::llround(-jump * rate));
        } else if (std::abs(jump) > tolerance_) {
            shift_ += jump;  // a broken timestamp: the sound goes on where it was
        }
    }
    const auto kept = samples - placement.drop;
    const double added = static_cast<double>(placement.silence + kept) / rate;
    if (next_)
        *next_ += added;
    placed_ += added;
    return placement;
}
