/*
 * Converts a WAV file block by block, overlapping disk work with computation. transform_file
 * validates the input, opens a pending output and picks the sample type; run_blocks then
 * alternates two input and two output buffers between the calling thread, which does the reading
 * and writing, and a SlicePool, which does the arithmetic. The two sides never touch the same
 * buffer between start() and wait(), and the buffers swap roles only after wait(). The output is
 * committed after the last block is written and the writer closed.
 */
#include "video_processor/wav/mirror_transform.h"

#include "video_processor/job_cancel.h"
#include "video_processor/job_error.h"
#include "video_processor/mirror/mirror_math.h"
#include "video_processor/output/file_identity.h"
#include "video_processor/output/pending_output.h"
#include "video_processor/wav/slice_pool.h"
#include "video_processor/wav/wav_io.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace mirror_transform {
namespace {

// Splitting a block finer than this costs more in waking threads than it saves.
constexpr std::int64_t MIN_SLICE_FRAMES = 4096;

int thread_count(int wanted)
{
    if (wanted > 0)
        return wanted;
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into one
    // thread and caps the default at 8. An explicit request is not capped.
    const auto cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 8);
}

// Reads block k+1 and writes block k-1 while the pool computes block k.
template <typename T>
void run_blocks(wav_io::Reader& in, wav_io::Writer& out, Direction direction, const CancelToken* cancel,
                const Tuning& tuning)
{
    const int channels = in.channels();
    const int rate = in.rate();
    // A short file gets small buffers; a header that understates the length
    // (as a streamed WAV's may) still gets reasonable blocks.
    const std::int64_t block =
        std::clamp<std::int64_t>(tuning.block_frames, 1, std::max<std::int64_t>(in.frames(), MIN_SLICE_FRAMES));
    // Input buffers follow the file's channel count, while output is always stereo. With default
    // tuning a mono file of 1000 frames gets blocks of 4096 frames: 4096 samples in, 8192 out.
    std::array<std::vector<T>, 2> in_buf{std::vector<T>(static_cast<std::size_t>(block * channels)),
                                         std::vector<T>(static_cast<std::size_t>(block * channels))};
    std::array<std::vector<T>, 2> out_buf{std::vector<T>(static_cast<std::size_t>(block * 2)),
                                          std::vector<T>(static_cast<std::size_t>(block * 2))};
    SlicePool pool(thread_count(tuning.threads));  // declared after the buffers it works on

    int cur = 0;
    std::int64_t first = 0;
    std::int64_t count = in.read(in_buf[0].data(), block);
    std::int64_t written_back = 0;  // frames of the previous block waiting in out_buf[1 - cur]
    while (count > 0) {
        throw_if_cancelled(cancel);
        // A block of 10000 frames gives 10000 / 4096 = 2 slices, frames 0-5000 and 5000-10000; a
        // full 65536 would give 16 but is held to the number of workers.
        const auto parts = static_cast<int>(std::clamp<std::int64_t>(count / MIN_SLICE_FRAMES, 1, pool.workers()));
        pool.start(
            [&, cur, first, count](int slice, int slices) {
                const auto [a, b] = SlicePool::range(count, slice, slices);
                const T* src = in_buf[cur].data() + a * channels;
                T* dst = out_buf[cur].data() + a * 2;
                // Forward needs each slice's position in the whole file, not in the block: with
                // first = 65536 and a = 8192 it starts at frame 73728. Inverse takes no position.
                if (direction == Direction::Forward)
                    mirror_math::forward(src, channels, first + a, b - a, rate, dst);
                else
                    mirror_math::inverse(src, channels, b - a, dst);
            },
            parts);
        std::int64_t next = 0;
        try {
            // The write must come before the buffers swap again, as the next block is computed
            // into out_buf[1 - cur].
            if (written_back > 0)
                out.write(out_buf[1 - cur].data(), written_back);
            next = in.read(in_buf[1 - cur].data(), block);
        } catch (...) {
            // Slices may still be working on the buffers when reading or writing fails, so they
            // finish before the exception leaves.
            pool.wait();
            throw;
        }
        pool.wait();
        written_back = count;
        first += count;
        count = next;
        cur = 1 - cur;
    }
    // The loop ends when a read returns 0 frames, with the last computed block still unwritten;
    // cur has already flipped, so it sits in out_buf[1 - cur].
    if (written_back > 0)
        out.write(out_buf[1 - cur].data(), written_back);
}

}  // namespace

void transform_file(const QString& input_path, const QString& output_path, Direction direction,
                    const CancelToken* cancel, Tuning tuning)
{
    throw_if_cancelled(cancel);
    // Checked before anything is opened for writing: writing the output would
    // destroy the input.
    if (file_identity::same_file(input_path, output_path))
        throw JobError(QStringLiteral("输出文件 %1 就是输入文件本身，请换一个输出文件名")
                           .arg(QDir::toNativeSeparators(output_path)));
    wav_io::Reader in(input_path);
    if (in.channels() < 1)
        throw JobError(QStringLiteral("无效的 WAV 文件 %1: 没有声道").arg(QDir::toNativeSeparators(input_path)));
    if (direction == Direction::Inverse && in.channels() > 2)
        throw JobError(QStringLiteral("无法还原 %1 声道的音频 %2: 只能还原单声道或立体声")
                           .arg(in.channels())
                           .arg(QDir::toNativeSeparators(input_path)));
    PendingOutput file(output_path);
    wav_io::Writer out(file.path(), 2, in.rate(), in.sample_bytes(),
                       wav_io::container_for(in.frames(), 2, in.sample_bytes()), file.final_path());
    if (in.sample_bytes() == 2)
        run_blocks<std::int16_t>(in, out, direction, cancel, tuning);
    else
        run_blocks<std::int32_t>(in, out, direction, cancel, tuning);
    // Closing comes first so that commit() puts a finished file in place; an exception before this
    // point skips the commit.
    out.close();
    file.commit();
}

}  // namespace mirror_transform
