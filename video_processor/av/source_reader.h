#pragma once

#include "video_processor/audio_constants.h"
#include "video_processor/av/av_holders.h"
#include "video_processor/av/sound_timeline.h"
#include "video_processor/av/source_file.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

// Reads a source once, in file order: the packets of its first picture stream
// as they are, and its sound decoded and converted to 16-bit stereo at 44,100
// Hz with the same stream choice, converter settings and call pattern as
// `ffmpeg -i SRC -vn -acodec pcm_s16le -ar 44100 -ac 2`, so the samples are
// those of that command's WAV file, on every source whose sound timestamps run
// without a hole. Where they jump, the sound keeps its place against the
// picture (see SoundTimeline). Every failure throws a JobError starting with
// "分析视频失败: ".
class SourceReader {
public:
    static constexpr int RATE = audio_constants::AUDIO_RATE;

    // Opens the source and its sound decoder. Without `need_picture` a source
    // without a picture stream, or with one that cannot be read, is accepted.
    // A picture whose header lost its size gets the size of its first
    // decoded frame.
    explicit SourceReader(const QString& path, bool need_picture = true);
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    const AVFormatContext& source() const { return *input_; }
    // The first picture stream, or null (only without `need_picture`).
    const AVStream* picture() const { return picture_; }
    // Subtracted from every timestamp, as the ffmpeg program does: the
    // source's own start time, in AV_TIME_BASE units.
    std::int64_t start_offset() const { return start_offset_; }
    // The source's length in seconds; absent when the container does not say.
    std::optional<double> duration() const;
    // Where the first sound sample falls, in samples at RATE from the source's
    // start; known once the first sound has been read.
    std::optional<std::int64_t> sound_start() const { return sound_start_; }
    // How far reading has come, in seconds from the source's start.
    double position() const { return position_; }

    // One piece of the source.
    struct Piece {
        const AVPacket* picture = nullptr;    // a packet of the picture stream
        std::span<const std::int16_t> sound;  // interleaved stereo frames at RATE
    };
    // The next piece in file order; false after the last one. A piece lives
    // until the next call. At the end, fails when the sound read falls more
    // than half a second short of the length its stream declares, or when
    // reading stopped on an error rather than at the end of the file.
    bool next(Piece& piece);

private:
    void _find_picture_size(bool need_picture);
    int _read(AVPacket& packet);
    void _open_sound(const AVStream& stream);
    void _decode(const AVPacket* packet);
    void _place(const AVFrame& frame);
    void _convert_silence(const AVFrame& like, std::int64_t samples);
    void _convert(const AVFrame& frame, int skip = 0);
    void _set_up_resampler(const AVFrame& frame);
    void _append(int frames);
    void _flush();
    void _drain(bool end_of_sound);
    void _check_complete(int read_error) const;

    source_file::Source opened_;
    AVFormatContext* input_ = nullptr;  // opened_'s
    av::Codec decoder_;
    av::Resampler resampler_;
    av::Packet packet_;
    av::Frame frame_;
    const AVStream* sound_stream_ = nullptr;
    const AVStream* picture_ = nullptr;
    std::int64_t start_offset_ = 0;
    std::optional<std::int64_t> sound_start_;
    double position_ = 0;
    // What the resampler was set up for.
    int in_format_ = -1;
    int in_rate_ = 0;
    AVChannelLayout in_layout_{};
    std::int64_t samples_in_ = 0;  // sound decoded, at the source's rate(s)
    std::optional<SoundTimeline> timeline_;
    std::deque<av::Packet> read_ahead_;  // packets read before their turn
    av::Frame silence_;
    std::vector<std::int16_t> sound_;  // the piece of sound being handed out
    bool ended_ = false;
};
