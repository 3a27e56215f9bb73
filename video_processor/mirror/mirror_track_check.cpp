#include "video_processor/mirror/mirror_track_check.h"

#include "video_processor/audio_constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace mirror_track_check {
namespace {

const double OMEGA = (2.0 * std::numbers::pi) * audio_constants::AUDIO_CARRIER_FREQ;
constexpr double FULL_SCALE = std::numeric_limits<std::int16_t>::max();
// What left + right carries, in units of full scale.
const double OFFSET = audio_constants::AUDIO_LEFT_LIFT;
const double AMPLITUDE = 2.0 * audio_constants::AUDIO_CARRIER_AMP * (1.0 - audio_constants::AUDIO_LEFT_LIFT);

// Measured on mirror tracks re-encoded as AAC at 64k to 192k and at 48 kHz,
// then decoded back: AAC codes the offset and the carrier coarsely (they sit in
// its lowest band), so the fit is off by up to 0.028 in the offset and in the
// amplitude for a 1 s clip, and by up to 0.01 and 0.02 over the full window
// (a full-scale noise voice, clipped on decoding). Ordinary sound has next to
// nothing at 0 Hz and 1/3 Hz: even full-scale brown noise, the ordinary sound
// nearest to it, fits with |a| < 0.09 and an amplitude < 0.11 over 1 s, so the
// amplitude alone keeps it far outside these bounds.
constexpr double OFFSET_TOLERANCE = 0.06;
constexpr double AMPLITUDE_TOLERANCE = 0.08;
// The voice cancels in left + right; what remains is the encoder's error,
// 0.01 to 0.04 for ordinary voices and 0.17 at most for a full-scale white-noise
// voice. More than this means other sound was mixed into both channels, and a
// restore would not give the voice back.
constexpr double RESIDUAL_LIMIT = 0.3;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

double det(const Mat3& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Solves m·x = v by Cramer's rule; nothing when m is singular.
bool solve(const Mat3& m, const Vec3& v, Vec3& x)
{
    const double d = det(m);
    if (!(std::abs(d) > 0.0))
        return false;
    for (int col = 0; col < 3; ++col) {
        Mat3 k = m;
        for (int row = 0; row < 3; ++row)
            k[row][col] = v[row];
        x[col] = det(k) / d;
    }
    return true;
}

}  // namespace

void Detector::feed(const std::int16_t* stereo, std::int64_t frames)
{
    const std::int64_t room = WINDOW_FRAMES - static_cast<std::int64_t>(_sums.size());
    const std::int64_t take = std::clamp<std::int64_t>(frames, 0, room);
    for (std::int64_t j = 0; j < take; ++j) {
        const int left = stereo[2 * j];
        const int right = stereo[2 * j + 1];
        _sums.push_back(left + right);
        if (std::abs(left) > QUIET || std::abs(right) > QUIET)
            _sounding = static_cast<std::int64_t>(_sums.size());
    }
}

bool Detector::enough() const { return static_cast<std::int64_t>(_sums.size()) >= WINDOW_FRAMES; }

Detector::Fit Detector::fit() const
{
    // Sums over the frames judged, in frame order (the fit is the same however
    // the frames were fed): the Gram matrix of (1, sin, cos), their products
    // with s = (left + right) / full scale, and s².
    double sum_sin = 0.0, sum_cos = 0.0, sum_sin_sin = 0.0, sum_sin_cos = 0.0, sum_cos_cos = 0.0;
    double sum_s = 0.0, sum_s_sin = 0.0, sum_s_cos = 0.0, sum_s_s = 0.0;
    const std::int64_t end = _sounding - END_MARGIN;
    for (std::int64_t i = START_MARGIN; i < end; ++i) {
        const double s = static_cast<double>(_sums[static_cast<std::size_t>(i)]) / FULL_SCALE;
        const double phase = OMEGA * (static_cast<double>(i) / RATE);
        const double sn = std::sin(phase);
        const double cs = std::cos(phase);
        sum_sin += sn;
        sum_cos += cs;
        sum_sin_sin += sn * sn;
        sum_sin_cos += sn * cs;
        sum_cos_cos += cs * cs;
        sum_s += s;
        sum_s_sin += s * sn;
        sum_s_cos += s * cs;
        sum_s_s += s * s;
    }

    Fit f;
    f.frames = std::max<std::int64_t>(0, end - START_MARGIN);
    if (f.frames == 0)
        return f;
    const double n = static_cast<double>(f.frames);
    const Mat3 gram{{{n, sum_sin, sum_cos}, {sum_sin, sum_sin_sin, sum_sin_cos}, {sum_cos, sum_sin_cos, sum_cos_cos}}};
    const Vec3 projections{sum_s, sum_s_sin, sum_s_cos};
    Vec3 abc{};
    if (!solve(gram, projections, abc)) {
        f.offset = sum_s / n;
        f.residual = std::sqrt(std::max(0.0, sum_s_s / n - f.offset * f.offset));
        return f;
    }
    f.offset = abc[0];
    f.amplitude = std::hypot(abc[1], abc[2]);
    // Σ(s − fit)² = Σs² − coefficients · projections, for a least-squares fit.
    const double left_over = sum_s_s - (abc[0] * projections[0] + abc[1] * projections[1] + abc[2] * projections[2]);
    f.residual = std::sqrt(std::max(0.0, left_over) / n);
    return f;
}

bool Detector::is_mirror_track() const
{
    // Below MIN_FRAMES (1 s, a third of the carrier's period) the constant and
    // the carrier are hard to tell apart: the fit of a re-encoded 0.75 s mirror
    // track is off by up to 0.074, and by more the shorter it gets. Such sound
    // is refused, so that nothing is written on a guess.
    if (_sounding < MIN_FRAMES)
        return false;
    const Fit f = fit();
    return std::abs(f.offset - OFFSET) <= OFFSET_TOLERANCE &&
           std::abs(f.amplitude - AMPLITUDE) <= AMPLITUDE_TOLERANCE && f.residual <= RESIDUAL_LIMIT;
}

}  // namespace mirror_track_check
