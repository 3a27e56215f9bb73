#pragma once

#include <cstdint>

// The numbers of the mirror track and of the sound every output carries, in
// one place for the transform, its check and the reading and writing around it.
namespace audio_constants {

// The transform, in units of full scale: the carrier's frequency in hertz (the
// double nearest to 1/3) and amplitude, the left channel's offset (which also
// fixes the channel scale, 1 - offset) and the gain the voice enters with.
inline constexpr double AUDIO_CARRIER_FREQ = 0.3333333333333333;
inline constexpr double AUDIO_CARRIER_AMP = 0.5;
inline constexpr double AUDIO_LEFT_LIFT = 0.18;
inline constexpr double AUDIO_OUT_GAIN = 0.5;

// The sound as it is transformed and written: 16-bit stereo at this rate,
// encoded as AAC at this bit rate (bits per second).
inline constexpr int AUDIO_RATE = 44100;
inline constexpr std::int64_t AUDIO_BIT_RATE = 192000;

}  // namespace audio_constants
