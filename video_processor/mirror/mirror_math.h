#pragma once

#include <cstdint>

// The sample arithmetic of the mirror track, one frame at a time. Each frame
// depends on its own samples and its absolute index alone, so any block of
// frames computes to the same integers as the whole track would.
//
// This file and its .cpp must be compiled without floating-point contraction
// (-ffp-contract=off): every step is rounded on its own, in the written order.
namespace mirror_math {

// The carrier's sine: portable_sin, or the slower reference path it always
// agrees with (what tests and benchmarks hold the fast one against).
enum class CarrierSine { Fast, Reference };

// Forward: `count` frames of `channels` samples from `in` (frame `first_frame`
// of the track onwards) to `count` stereo frames in `out`.
void forward(const std::int16_t* in, int channels, std::int64_t first_frame, std::int64_t count, int rate,
             std::int16_t* out, CarrierSine sine = CarrierSine::Fast);
void forward(const std::int32_t* in, int channels, std::int64_t first_frame, std::int64_t count, int rate,
             std::int32_t* out, CarrierSine sine = CarrierSine::Fast);

// Inverse of a 1- or 2-channel track: `count` frames to `count` stereo frames
// holding the restored value twice.
void inverse(const std::int16_t* in, int channels, std::int64_t count, std::int16_t* out);
void inverse(const std::int32_t* in, int channels, std::int64_t count, std::int32_t* out);

}  // namespace mirror_math
