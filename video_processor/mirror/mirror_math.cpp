/*
 * Turns interleaved integer samples into fractions of full scale, applies or undoes the mirror mix
 * in double, and writes stereo integers. Forward puts the averaged voice on the two channels with
 * opposite signs, over a carrier they share. Inverse subtracts left from right, which cancels that
 * carrier, so it needs neither frame index nor rate. No state is kept between calls; a caller
 * feeding blocks supplies the absolute index of each block's first frame.
 */
#include "video_processor/mirror/mirror_math.h"

#include "video_processor/audio_constants.h"
#include "video_processor/mirror/portable_sine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace mirror_math {
namespace {

// Derived once, as computed: 1.0 - 0.18 is 0.8200000000000001, one unit in the
// last place above 0.82, and samples on integer boundaries depend on that.
const double SCALE = 1.0 - audio_constants::AUDIO_LEFT_LIFT;
// right - left is 2 * SCALE * mic_gained minus the lift, hence the doubled divisor in the inverse.
const double TWO_SCALE = 2.0 * SCALE;
const double OMEGA = (2.0 * std::numbers::pi) * audio_constants::AUDIO_CARRIER_FREQ;

template <typename T>
struct Range {
    static constexpr double MAX = std::numeric_limits<T>::max();
    static constexpr double MIN = std::numeric_limits<T>::min();
};

// Units of full scale back to a sample: scale, clip in double, truncate toward zero.
template <typename T>
T to_sample(double value)
{
    // Clipping comes before the cast because converting an out-of-range double to an integer is
    // undefined. For 16 bits, 0.5 becomes 16383.5 and then 16383, while -1.0 gives -32767.
    double x = value * Range<T>::MAX;
    if (x < Range<T>::MIN)
        x = Range<T>::MIN;
    else if (x > Range<T>::MAX)
        x = Range<T>::MAX;
    return static_cast<T>(x);
}

template <typename T>
double mono_of(const T* frame, int channels)
{
    if (channels == 1)
        return static_cast<double>(frame[0]);
    // Widening before adding keeps two large 32-bit samples from overflowing, and the half
    // survives: 3 and 4 give 3.5.
    if (channels == 2)
        return (static_cast<double>(frame[0]) + static_cast<double>(frame[1])) / 2.0;
    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
        sum += static_cast<double>(frame[c]);
    return sum / channels;
}

// Frames whose carrier goes through the sine together.
constexpr std::int64_t CARRIER_CHUNK = 256;

// sin(OMEGA t) for the frames first_frame .. first_frame + count - 1.
void carrier_sines(std::int64_t first_frame, std::int64_t count, double frame_rate, CarrierSine sine, double* out)
{
    for (std::int64_t j = 0; j < count; ++j) {
        // Time comes from the absolute index, not from a running sum, so no rounding error builds
        // up and chunk borders leave no trace.
        const double t = static_cast<double>(first_frame + j) / frame_rate;
        out[j] = OMEGA * t;
    }
    if (sine == CarrierSine::Fast) {
        // Working in place is fine here: each argument is read before its slot is overwritten.
        portable_sin(out, out, static_cast<std::size_t>(count));
        return;
    }
    for (std::int64_t j = 0; j < count; ++j)
        out[j] = portable_sin_reference(out[j]);
}

// A mono input must not share memory with the output, since writing frame 0 fills two samples and
// would destroy input frame 1 before it is read.
template <typename T>
void forward_frames(const T* in, int channels, std::int64_t first_frame, std::int64_t count, int rate, T* out,
                    CarrierSine sine)
{
    const double frame_rate = rate;
    double sines[CARRIER_CHUNK];
    for (std::int64_t start = 0; start < count; start += CARRIER_CHUNK) {
        // The last chunk may be short: 600 frames go as 256, 256 and 88.
        const std::int64_t n = std::min(CARRIER_CHUNK, count - start);
        carrier_sines(first_frame + start, n, frame_rate, sine, sines);
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t j = start + i;
            const double voice = mono_of(in + j * channels, channels) / Range<T>::MAX;
            const double carrier = audio_constants::AUDIO_CARRIER_AMP * sines[i];
            const double mic_gained = voice * audio_constants::AUDIO_OUT_GAIN;
            // At frame 0 the carrier is zero, so a silent 16-bit voice gives 0.18 * 32767 =
            // 5898.06, stored as 5898, on the left and 0 on the right.
            const double left = ((-mic_gained) + carrier) * SCALE + audio_constants::AUDIO_LEFT_LIFT;
            const double right = (mic_gained + carrier) * SCALE;
            out[2 * j] = to_sample<T>(left);
            out[2 * j + 1] = to_sample<T>(right);
        }
    }
}

template <typename T>
void inverse_frames(const T* in, int channels, std::int64_t count, T* out)
{
    for (std::int64_t j = 0; j < count; ++j) {
        double mono = 0.0;
        if (channels == 1) {
            // One channel leaves no difference to take, so the sample is passed on without
            // removing lift or gain.
            mono = static_cast<double>(in[j]) / Range<T>::MAX;
        } else {
            const double l = static_cast<double>(in[2 * j]) / Range<T>::MAX;
            const double r = static_cast<double>(in[2 * j + 1]) / Range<T>::MAX;
            // The lift is added back first, because the subtraction turned it negative; only then
            // do the scale and the gain divide out.
            const double mic_gained = ((r - l) + audio_constants::AUDIO_LEFT_LIFT) / TWO_SCALE;
            mono = mic_gained / audio_constants::AUDIO_OUT_GAIN;
        }
        const T sample = to_sample<T>(mono);
        out[2 * j] = sample;
        out[2 * j + 1] = sample;
    }
}

}  // namespace

void forward(const std::int16_t* in, int channels, std::int64_t first_frame, std::int64_t count, int rate,
             std::int16_t* out, CarrierSine sine)
{
    forward_frames(in, channels, first_frame, count, rate, out, sine);
}

void forward(const std::int32_t* in, int channels, std::int64_t first_frame, std::int64_t count, int rate,
             std::int32_t* out, CarrierSine sine)
{
    forward_frames(in, channels, first_frame, count, rate, out, sine);
}

void inverse(const std::int16_t* in, int channels, std::int64_t count, std::int16_t* out)
{
    inverse_frames(in, channels, count, out);
}

void inverse(const std::int32_t* in, int channels, std::int64_t count, std::int32_t* out)
{
    inverse_frames(in, channels, count, out);
}

}  // namespace mirror_math
