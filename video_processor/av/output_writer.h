#pragma once

#include "video_processor/audio_constants.h"
#include "video_processor/av/av_holders.h"

#include <QString>

#include <cstdint>

// Writes an MP4 file: a copy of one picture stream, packet for packet, and
// sound encoded as `-c:a aac -b:a 192k` encodes 16-bit stereo at 44,100 Hz
// (converted to planar float, 1024-sample frames). Every library call is
// checked, the index and the closing of the file included; every failure
// throws a JobError starting with "合成视频失败: ".
class OutputWriter {
public:
    static constexpr int RATE = audio_constants::AUDIO_RATE;
    static constexpr std::int64_t BIT_RATE = audio_constants::AUDIO_BIT_RATE;

    // Opens `path`. `picture` is the source's stream to copy (none when null),
    // `source` its file (metadata goes along), and `start_offset` (in
    // AV_TIME_BASE units) is taken off every timestamp.
    OutputWriter(const QString& path, const AVFormatContext& source, const AVStream* picture,
                 std::int64_t start_offset);
    // Closes a file that finish() did not, without a word: the job failed anyway.
    ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // A packet of the picture stream, unchanged but for the stream it goes to.
    // Packets before the first key frame are left out, as a stream copy does.
    void write_picture(const AVPacket& packet);
    // Whether a packet of the picture went into the file.
    bool wrote_picture() const { return seen_key_; }
    // Where the sound starts, in samples at RATE from the file's start; before
    // the first write_sound.
    void set_sound_start(std::int64_t samples) { next_pts_ = samples; }
    // Interleaved stereo frames.
    void write_sound(const std::int16_t* stereo, std::int64_t frames);
    // Encodes what is left, writes the index and closes the file.
    void finish();

private:
    void _add_picture(const AVStream& picture);
    void _add_sound();
    void _encode(const AVFrame* frame);
    void _write(AVPacket& packet);
    void _new_frame();

    av::Output output_;
    av::Codec encoder_;
    av::Frame frame_;  // the sound frame being filled
    av::Packet packet_;
    AVStream* picture_out_ = nullptr;
    AVStream* sound_out_ = nullptr;
    AVRational picture_in_base_{1, 1};
    std::int64_t picture_offset_ = 0;  // in the source picture's time base
    bool seen_key_ = false;
    int frame_size_ = 0;
    int filled_ = 0;  // samples in frame_
    std::int64_t next_pts_ = 0;
};
