#pragma once

#include <cstdint>
#include <optional>

// Keeps decoded sound on its timestamps. Decoders hand out frames one after
// another whatever their times say; a source whose sound has a hole (a
// dropout in a recording, a cut) or repeats itself would then drift against
// its picture. Each frame is placed where its timestamp puts it: a gap
// becomes silence of its length, sound already placed is not placed again.
// Containers round timestamps (to a millisecond in Matroska and FLV), so a
// frame within about a millisecond of where the last one ended follows it
// unchanged.
class SoundTimeline {
public:
    // `tick` is the stream's time base in seconds; `end` where the source
    // declares it ends, on the timestamps' clock in seconds, when it does:
    // no gap reaches past it.
    SoundTimeline(double tick, std::optional<double> end);

    struct Placement {
        std::int64_t silence = 0;  // samples of silence before the frame
        std::int64_t drop = 0;     // samples at the frame's start already placed
    };
    // Where a frame of `samples` at `rate` Hz stamped `seconds` (none when
    // the frame has no time) goes.
    Placement place(std::optional<double> seconds, std::int64_t samples, int rate);

    // Seconds of sound placed so far: the frames kept and the silence put in.
    double placed() const { return placed_; }

private:
    double tolerance_;
    std::optional<double> last_time_;  // the latest a gap may end
    double shift_ = 0;                 // taken off timestamps after a jump too wild to be a gap
    std::optional<double> next_;       // where the next frame should start
    double placed_ = 0;
};
