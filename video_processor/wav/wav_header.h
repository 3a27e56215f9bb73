#pragma once

#include <QString>

#include <cstdint>

class QIODevice;

// The layout a RIFF/WAVE or RF64 file declares, read by walking its chunks
// before libsndfile sees the file: absurd formats and lengths are refused here,
// in our words, before any arithmetic is done on them.
namespace wav_header {

// Frame rates and channel counts beyond these are damage, not sound.
constexpr int MAX_RATE = 768000;
constexpr int MAX_CHANNELS = 64;
// The most data bytes a plain RIFF header can state.
constexpr std::uint64_t RIFF_SIZE_LIMIT = 0xFFFFFFFFu;

struct Layout {
    bool rf64 = false;
    int channels = 0;
    int rate = 0;
    int sample_bytes = 0;          // 2 or 4: 16- or 32-bit integer PCM
    std::int64_t data_offset = 0;  // where the first frame starts
    std::int64_t frames = 0;       // as the header states them (or, for a
                                   // streamed file without a length, as present)
};

// Reads from the start of `device` (of `size` bytes). Throws JobError naming
// `shown_path` for anything that is not 16- or 32-bit little-endian integer PCM
// with sane rate and channels, and for a data chunk that claims more than the
// file holds ("文件不完整").
Layout read(QIODevice& device, std::int64_t size, const QString& shown_path);

// "无法读取 WAV 文件 {path}：{reason}", the form of every refusal above.
QString refusal(const QString& shown_path, const QString& reason);

}  // namespace wav_header
