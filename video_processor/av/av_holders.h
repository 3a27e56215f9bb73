#pragma once

// Owners for FFmpeg's library objects: each frees its object with the call the
// library asks for, however the scope that holds it ends.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace av {

// The library's microsecond time base; AV_TIME_BASE_Q is a C compound
// literal, which C++ compilers accept only as an extension.
inline constexpr AVRational time_base_q{1, AV_TIME_BASE};

struct InputCloser {
    void operator()(AVFormatContext* c) const noexcept { avformat_close_input(&c); }
};
// An opened input (avformat_open_input).
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct IoCloser {
    void operator()(AVIOContext* c) const noexcept { avio_closep(&c); }
};
// A file opened by the library for reading (avio_open2) and handed to an input.
using Io = std::unique_ptr<AVIOContext, IoCloser>;

struct OutputFreer {
    // The file itself is closed by whoever opened it (avio_closep), so that
    // a failed close is seen; this only frees the context.
    void operator()(AVFormatContext* c) const noexcept { avformat_free_context(c); }
};
// An output context (avformat_alloc_output_context2).
using Output = std::unique_ptr<AVFormatContext, OutputFreer>;

struct CodecFreer {
    void operator()(AVCodecContext* c) const noexcept { avcodec_free_context(&c); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;

struct FrameFreer {
    void operator()(AVFrame* f) const noexcept { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

struct PacketFreer {
    void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

struct ResamplerFreer {
    void operator()(SwrContext* s) const noexcept { swr_free(&s); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;

}  // namespace av
