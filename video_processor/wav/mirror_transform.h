#pragma once

#include "video_processor/cancel_token.h"

#include <QString>

#include <cstdint>

// WAV file to WAV file: the mirror track of a sound, or the sound restored from
// a mirror track. Works through the file in blocks, so memory stays the same
// whatever the length; the bytes written do not depend on the block size or the
// number of threads.
namespace mirror_transform {

enum class Direction { Forward, Inverse };

struct Tuning {
    std::int64_t block_frames = 1 << 16;
    int threads = 0;  // 0: one per core
};

// Checks the input (RIFF/WAVE or RF64, 16- or 32-bit integer PCM; at most 2
// channels to restore; not the output itself) before the output is opened, so a
// refused input leaves no file. The output is written under a temporary name
// beside it and renamed into place once complete; a failure or a cancel leaves
// the output path as it was. Checks `cancel` between blocks. Throws JobError.
void transform_file(const QString& input_path, const QString& output_path, Direction direction,
                    const CancelToken* cancel = nullptr, Tuning tuning = {});

}  // namespace mirror_transform
