#include "widgets/frame_grab.h"

#include "widgets/frame_buffers.h"
#include "widgets/frame_image.h"
#include "widgets/thumb_image.h"

#include "video_processor/av/av_holders.h"
#include "video_processor/av/source_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A frame larger than this is refused before the decoder allocates it: a
// 200 x 113 tile is not worth a picture of 8K UHD's size.
constexpr int MAX_SIDE = 8192;
constexpr std::int64_t MAX_PIXELS = std::int64_t{8192} * 4608;
// Packets read in all, looking for the frame: a keyframe interval of several
// seconds fits; a file that needs more gives what was decoded by then.
constexpr int MAX_PACKETS = 1500;
constexpr std::int64_t GRAB_AT = AV_TIME_BASE;  // 1 s after the file's start

bool size_allowed(int width, int height)
{
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE &&
           std::int64_t{width} * height <= MAX_PIXELS;
}

// The library's wait-and-read loops call this; a non-zero answer ends them.
int interrupted(void* opaque) { return (*static_cast<const GrabStop*>(opaque))() ? 1 : 0; }

// Reads ahead to learn what the header did not say. It decodes several
// pictures on its way, so it is left out when the header already names the
// chosen stream's codec and size (MP4, MKV and most files users have).
bool probe_streams(AVFormatContext& input)
{
    // The probe opens decoders of its own: one thread each, as the pool
    // already runs one grab per core.
    std::vector<AVDictionary*> probe_options(input.nb_streams, nullptr);
    for (AVDictionary*& each : probe_options)
        av_dict_set(&each, "threads", "1", 0);
    const int probed = avformat_find_stream_info(&input, probe_options.data());
    for (AVDictionary*& each : probe_options)
        av_dict_free(&each);
    return probed >= 0;
}

bool header_suffices(const AVStream& stream)
{
    const AVCodecParameters& parameters = *stream.codecpar;
    return parameters.codec_id != AV_CODEC_ID_NONE && parameters.width > 0 && parameters.height > 0;
}

// Where the file's time starts, as the probe would set it: the earliest
// start of any stream. Unknown (AV_NOPTS_VALUE) when the header does not
// say, as in Matroska files read without the probe.
std::int64_t start_of(const AVFormatContext& input)
{
    if (input.start_time != AV_NOPTS_VALUE)
        return input.start_time;
    std::int64_t start = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        if (stream.start_time == AV_NOPTS_VALUE)
            continue;
        const std::int64_t at = av_rescale_q(stream.start_time, stream.time_base, av::time_base_q);
        start = start == AV_NOPTS_VALUE ? at : std::min(start, at);
    }
    return start;
}

// The time of the stream's first packet that carries one, or 0. A file that
// starts at 10 s would otherwise be searched for its picture at 1 s, before
// its first frame. The seek that follows undoes the reading.
std::int64_t first_packet_time(AVFormatContext& input, int stream)
{
    av::Packet packet(av_packet_alloc());
    if (!packet)
        return 0;
    for (int read = 0; read < MAX_PACKETS && av_read_frame(&input, packet.get()) >= 0; ++read) {
        const AVPacket& got = *packet;
        const std::int64_t at = got.pts != AV_NOPTS_VALUE ? got.pts : got.dts;
        const bool found = got.stream_index == stream && at != AV_NOPTS_VALUE;
        const std::int64_t start =
            found ? av_rescale_q(at, input.streams[stream]->time_base, av::time_base_q) : std::int64_t{0};
        av_packet_unref(packet.get());
        if (found)
            return start;
    }
    return 0;
}

// The video stream the program would grab from: the largest picture, a
// stream marked as default ahead of others; cover images are not frames.
int pick_video_stream(const AVFormatContext& input)
{
    int best = -1;
    std::int64_t best_score = 0;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const std::int64_t score = std::int64_t{stream.codecpar->width} * stream.codecpar->height +
                                   ((stream.disposition & AV_DISPOSITION_DEFAULT) ? 5'000'000 : 0);
        if (score > best_score) {
            best_score = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

av::Codec open_decoder(const AVStream& stream)
{
    const AVCodecParameters& parameters = *stream.codecpar;
    if (!size_allowed(parameters.width, parameters.height))
        return {};
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec)
        return {};
    av::Codec decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0)
        return {};
    decoder->thread_count = 1;
    decoder->max_pixels = MAX_PIXELS;
    decoder->pkt_timebase = stream.time_base;
    reuse_frame_buffers(*decoder);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    return decoder;
}

// Decodes one stream from where the input stands until a frame at or after
// `target` (in the stream's time base) comes out.
class FrameHunt {
public:
    enum class State { searching, reached, ended, out_of_packets, failed };

    FrameHunt(AVFormatContext& input, int stream, AVCodecContext& decoder, std::int64_t target, const GrabStop& stop)
        : input_(input), stream_(stream), decoder_(decoder), target_(target), stop_(stop)
    {
    }

    bool ready() const { return latest_ && scratch_ && packet_; }
    State run();
    // The latest frame decoded (the one at the target once reached).
    const AVFrame* latest() const { return has_frame_ ? latest_.get() : nullptr; }
    // For a second search from another position: the decoder starts afresh.
    void restart()
    {
        avcodec_flush_buffers(&decoder_);
        state_ = State::searching;
    }

private:
    void read_one();
    void take_frames();

    AVFormatContext& input_;
    const int stream_;
    AVCodecContext& decoder_;
    const std::int64_t target_;
    const GrabStop& stop_;
    av::Frame latest_{av_frame_alloc()};
    av::Frame scratch_{av_frame_alloc()};
    av::Packet packet_{av_packet_alloc()};
    bool has_frame_ = false;
    int packets_left_ = MAX_PACKETS;  // shared by every search of this grab
    State state_ = State::searching;
};

FrameHunt::State FrameHunt::run()
{
    while (state_ == State::searching) {
        if (stop_())
            state_ = State::failed;
        else if (packets_left_-- <= 0)
            state_ = State::out_of_packets;
        else
            read_one();
    }
    return state_;
}

void FrameHunt::read_one()
{
    const int read = av_read_frame(&input_, packet_.get());
    if (read < 0) {
        if (read != AVERROR_EOF) {
            state_ = State::failed;
            return;
        }
        // The end: what the decoder still holds comes out now.
        avcodec_send_packet(&decoder_, nullptr);
        take_frames();
        if (state_ == State::searching)
            state_ = State::ended;
        return;
    }
    const bool ours = packet_->stream_index == stream_;
    // A picture shown before the target that no other picture refers to is
    // never the answer: the decoder need not make it. (Pictures others refer
    // to are decoded in full, so the one at the target is exact.)
    if (ours)
        decoder_.skip_frame =
            packet_->pts != AV_NOPTS_VALUE && packet_->pts < target_ ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    // A damaged packet is passed over, as the program does; the next keyframe heals the picture.
    const int sent = ours ? avcodec_send_packet(&decoder_, packet_.get()) : -1;
    av_packet_unref(packet_.get());
    if (sent >= 0)
        take_frames();
}

void FrameHunt::take_frames()
{
    while (state_ == State::searching) {
        const int got = avcodec_receive_frame(&decoder_, scratch_.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        if (got < 0 || !size_allowed(scratch_->width, scratch_->height)) {
            state_ = State::failed;
            return;
        }
        std::swap(latest_, scratch_);
        av_frame_unref(scratch_.get());
        has_frame_ = true;
        const std::int64_t at = latest_->best_effort_timestamp;
        // A frame without any time is taken as it comes: nothing tells it apart.
        if (at == AV_NOPTS_VALUE || at >= target_)
            state_ = State::reached;
    }
}

// The picture at 1 s, as `-ss 1` before the input gives it: a seek back to the
// keyframe at or before 1 s, then decoding up to the first frame at or after it.
QImage frame_at_one_second(const QString& filepath, const GrabStop& stop)
{
    const AVIOInterruptCB interrupt{&interrupted, const_cast<GrabStop*>(&stop)};
    source_file::Source opened = source_file::open(filepath, &interrupt);
    if (!opened.input)
        return {};
    av::Input& input = opened.input;
    int index = pick_video_stream(*input);
    if (index < 0 || !header_suffices(*input->streams[index])) {
        if (!probe_streams(*input))
            return {};
        index = pick_video_stream(*input);
        if (index < 0)
            return {};
    }
    const AVStream& stream = *input->streams[index];
    av::Codec decoder = open_decoder(stream);
    if (!decoder)
        return {};
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != index)
            input->streams[i]->discard = AVDISCARD_ALL;
    }

    std::int64_t start = start_of(*input);
    const bool start_read = start == AV_NOPTS_VALUE;
    if (start_read)
        start = first_packet_time(*input, index);
    const std::int64_t goal = start + GRAB_AT;
    FrameHunt hunt(*input, index, *decoder, av_rescale_q(goal, av::time_base_q, stream.time_base), stop);
    if (!hunt.ready())
        return {};
    // A failed seek leaves the input at its start (back there, if the start
    // was read): the search then decodes from there.
    const bool seeked = avformat_seek_file(input.get(), -1, INT64_MIN, goal, goal, 0) >= 0;
    if (!seeked && start_read && avformat_seek_file(input.get(), -1, INT64_MIN, start, start, 0) < 0)
        return {};
    FrameHunt::State state = hunt.run();
    if (state == FrameHunt::State::ended && !hunt.latest() && seeked) {
        // The seek landed past every picture (a clip shorter than 1 s in some
        // containers): once more from the start.
        hunt.restart();
        if (avformat_seek_file(input.get(), -1, INT64_MIN, start, start, 0) < 0)
            return {};
        state = hunt.run();
    }
    // A clip shorter than 1 s: users expect a picture, so its last frame
    // stands in for the one at 1 s; so does the latest frame of a file whose
    // 1 s lies beyond the packets we are willing to read.
    if (state == FrameHunt::State::failed || !hunt.latest())
        return {};
    return frame_to_image(*hunt.latest());
}

}  // namespace

QImage grab_thumbnail(const QString& filepath, QSize thumb, const GrabStop& stop)
{
    if (stop())
        return {};
    const QImage frame = frame_at_one_second(filepath, stop);
    if (frame.isNull() || stop())
        return {};
    return thumbnail_from_frame(frame, thumb);
}
