#pragma once

#include "video_processor/audio_constants.h"

#include <QString>

#include <cstdint>
#include <vector>

// Tells a mirror track from any other sound before a restore writes anything.
//
// Whatever the voice, the two channels of a mirror track add up to the offset
// plus the full carrier: left + right = 0.18 + 0.82·sin(2πt/3) in units of full
// scale. The detector fits left + right to a + b·sin(ωt) + c·cos(ωt) by least
// squares (any phase, since re-encoding and resampling move the carrier by tens
// of milliseconds) and accepts when the offset, the carrier's amplitude and
// what is left over all match. Only left + right is judged, so a track
// processed twice passes too (restoring it gives the once-processed track).
namespace mirror_track_check {

class Detector {
public:
    static constexpr int RATE = audio_constants::AUDIO_RATE;
    // One carrier period, where the constant and the carrier separate best at
    // any phase. Frames past it are ignored; the engine holds this much sound
    // back until the decision, and the detector keeps one int per frame of it.
    static constexpr std::int64_t WINDOW_FRAMES = 3 * RATE;
    // Shortest sound judged at all (1 s, a trailing quiet run not counted);
    // shorter sound is refused, see is_mirror_track().
    static constexpr std::int64_t MIN_FRAMES = RATE;
    // A frame with both samples within this of zero is quiet. A trailing run of
    // quiet frames is not sound: AAC pads its last frame, and decoders hand out
    // up to 1023 frames of near-silence after the end.
    static constexpr int QUIET = 256;
    // The first and the last sounding frames are left out of the fit too. A
    // file that does not say how many priming samples to drop starts with the
    // encoder's ramp-in (1024 samples from FFmpeg's encoder, up to 2112 from
    // others), and where a clip ends the encoder smears its last frame; either
    // moved the fit of a 1 s mirror track by up to 0.05.
    static constexpr std::int64_t START_MARGIN = 2112;
    static constexpr std::int64_t END_MARGIN = 1024;

    // What the fit found, in units of full scale.
    struct Fit {
        std::int64_t frames = 0;  // frames the fit used (margins and a trailing quiet run left out)
        double offset = 0.0;      // a
        double amplitude = 0.0;   // √(b² + c²)
        double residual = 0.0;    // root mean square of what the fit leaves
    };

    // Feed interleaved s16 stereo 44.1 kHz frames in order from the first sound sample.
    void feed(const std::int16_t* stereo, std::int64_t frames);
    // True once a full window has been seen.
    bool enough() const;
    // The decision on what has been seen, also for sound shorter than the window.
    bool is_mirror_track() const;
    Fit fit() const;

private:
    // left + right of each frame of the window seen so far.
    std::vector<std::int32_t> _sums;
    // Frames seen up to and including the last one that was not quiet.
    std::int64_t _sounding = 0;
};

inline const QString NOT_PROCESSED = QStringLiteral("还原失败: 这个视频没有经过本系统处理，无法还原");

}  // namespace mirror_track_check
