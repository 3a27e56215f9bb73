/*
 * Builds an MP4 from a picture stream copied without decoding and from PCM sound encoded to AAC.
 * The constructor does all the setup, since both streams must exist before the header is written.
 * After that, picture packets and sound may arrive in any mix: both paths end in _write(), where
 * the muxer orders them by time. They share packet_, which is blank again after each write because
 * the muxer takes over its reference. finish() comes last, as it drains the encoder before it
 * writes the index.
 */
#include "video_processor/av/output_writer.h"

#include "video_processor/av/av_failure.h"
#include "video_processor/av/av_path.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>

using av_failure::throw_writing;

namespace {

[[noreturn]] void fail(int code) { throw_writing(av_failure::output_reason(code)); }

void check(int ret)
{
    if (ret < 0)
        fail(ret);
}

// The source's own tag where MP4 knows it for this codec, else MP4's own:
// the choice a stream copy by the ffmpeg program makes.
unsigned picture_tag(const AVOutputFormat& format, const AVCodecParameters& source)
{
    unsigned other = 0;
    // The source's tag stays in three cases: the format has no tag table, the table maps the tag
    // to this same codec, or the table has no tag for the codec at all.
    if (!format.codec_tag || av_codec_get_id(format.codec_tag, source.codec_tag) == source.codec_id ||
        !av_codec_get_tag2(format.codec_tag, source.codec_id, &other))
        return source.codec_tag;
    // Zero lets the muxer pick its own tag for the codec when it writes the header.
    return 0;
}

}  // namespace

OutputWriter::OutputWriter(const QString& path, const AVFormatContext& source, const AVStream* picture,
                           std::int64_t start_offset)
    : frame_(av_frame_alloc()), packet_(av_packet_alloc())
{
    if (!frame_ || !packet_)
        fail(AVERROR(ENOMEM));
    const QByteArray name = av_path(path);
    AVFormatContext* made = nullptr;
    check(avformat_alloc_output_context2(&made, nullptr, "mp4", name.constData()));
    // Owned from here on, so that a throw in any later step frees the context; made stays as a
    // plain alias.
    output_.reset(made);
    if (picture) {
        // For example, a start of 500,000 (half a second) becomes 45,000 in a time base of
        // 1/90,000.
        picture_offset_ = av_rescale_q(start_offset, av::time_base_q, picture->time_base);
        _add_picture(*picture);
    }
    _add_sound();
    check(av_dict_copy(&made->metadata, source.metadata, 0));
    check(avio_open(&made->pb, name.constData(), AVIO_FLAG_WRITE));
    // The destructor does not run for a constructor that throws: the file
    // it opened is closed here.
    const int ret = avformat_write_header(made, nullptr);
    if (ret < 0) {
        avio_closep(&made->pb);
        fail(ret);
    }
}

OutputWriter::~OutputWriter()
{
    // finish() leaves pb null once it has closed the file, so nothing is closed twice. If it threw
    // earlier, pb is still set and is closed here, before output_ itself is freed.
    if (output_ && output_->pb)
        avio_closep(&output_->pb);
}

void OutputWriter::_add_picture(const AVStream& picture)
{
    const AVCodecParameters& in = *picture.codecpar;
    // Only a clear yes (1) passes; "cannot tell" is a negative code and is refused like a no.
    if (avformat_query_codec(output_->oformat, in.codec_id, FF_COMPLIANCE_NORMAL) != 1)
        throw_writing(av_failure::CODEC_NOT_IN_MP4);
    picture_out_ = avformat_new_stream(output_.get(), nullptr);
    if (!picture_out_)
        fail(AVERROR(ENOMEM));
    check(avcodec_parameters_copy(picture_out_->codecpar, &in));
    // Replaces the tag that came with the copied parameters: the muxer refuses to write a header
    // with a tag that does not fit the codec.
    picture_out_->codecpar->codec_tag = picture_tag(*output_->oformat, in);
    picture_out_->time_base = picture.time_base;
    picture_out_->avg_frame_rate = picture.avg_frame_rate;
    picture_out_->r_frame_rate = picture.r_frame_rate;
    picture_out_->sample_aspect_ratio = picture.sample_aspect_ratio;
    picture_out_->disposition = picture.disposition;
    check(av_dict_copy(&picture_out_->metadata, picture.metadata, 0));
    // The rotation of a phone's video and the like travel as side data.
    for (int i = 0; i < picture.nb_side_data; ++i) {
        const AVPacketSideData& side = picture.side_data[i];
        std::uint8_t* copy = av_stream_new_side_data(picture_out_, side.type, side.size);
        if (!copy)
            fail(AVERROR(ENOMEM));
        std::copy(side.data, side.data + side.size, copy);
    }
    // Writing the header may change the output stream's time base, so the source's is kept for
    // rescaling packets later.
    picture_in_base_ = picture.time_base;
}

void OutputWriter::_add_sound()
{
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        throw_writing(QStringLiteral("缺少 AAC 编码器"));
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_)
        fail(AVERROR(ENOMEM));
    AVCodecContext& enc = *encoder_;
    enc.sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc.sample_rate = RATE;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    check(av_channel_layout_copy(&enc.ch_layout, &stereo));
    enc.bit_rate = BIT_RATE;
    // One tick is one sample, so next_pts_ can count samples and serve as the timestamp unchanged.
    enc.time_base = AVRational{1, RATE};
    // Must be set before the encoder opens: it then puts its configuration into extradata, which
    // the stream's parameters take over below and MP4 stores in its header.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        enc.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(&enc, codec, nullptr));
    // An encoder that takes frames of any size reports 0.
    frame_size_ = enc.frame_size > 0 ? enc.frame_size : 1024;

    sound_out_ = avformat_new_stream(output_.get(), nullptr);
    if (!sound_out_)
        fail(AVERROR(ENOMEM));
    check(avcodec_parameters_from_context(sound_out_->codecpar, &enc));
    sound_out_->time_base = enc.time_base;
    _new_frame();
}

void OutputWriter::_new_frame()
{
    // The encoder may still hold the buffer it was last sent, so a new one is allocated instead of
    // overwriting it. The unref also clears the format, rate and layout, which is why they are set
    // again each time.
    av_frame_unref(frame_.get());
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = RATE;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    check(av_channel_layout_copy(&frame_->ch_layout, &stereo));
    frame_->nb_samples = frame_size_;
    check(av_frame_get_buffer(frame_.get(), 0));
    filled_ = 0;
}

void OutputWriter::write_picture(const AVPacket& packet)
{
    if (!picture_out_)
        return;
    if (!seen_key_ && !(packet.flags & AV_PKT_FLAG_KEY))
        return;
    seen_key_ = true;
    // A new reference to the same data: the timestamps changed below are those of packet_, and the
    // caller's packet keeps its own.
    check(av_packet_ref(packet_.get(), &packet));
    AVPacket& copy = *packet_;
    // The offset is in the source's time base, so it comes off before the rescale. With an offset
    // of 45,000, a pts of 48,000 becomes 3,000.
    if (copy.pts != AV_NOPTS_VALUE)
        copy.pts -= picture_offset_;
    if (copy.dts != AV_NOPTS_VALUE)
        copy.dts -= picture_offset_;
    av_packet_rescale_ts(&copy, picture_in_base_, picture_out_->time_base);
    copy.stream_index = picture_out_->index;
    // The byte position belonged to the source file and means nothing in this one.
    copy.pos = -1;
    _write(copy);
}

void OutputWriter::write_sound(const std::int16_t* stereo, std::int64_t frames)
{
    // 16-bit to planar float by the exact scale the converter uses: every
    // value is a power-of-two fraction, so no rounding can differ.
    constexpr float SCALE = 1.0F / 32768.0F;
    // Input of any length is cut into encoder frames, and the rest waits in frame_ for the next
    // call or finish(). With 1,024 to a frame and none waiting, 2,500 samples make two frames and
    // leave 452.
    for (std::int64_t i = 0; i < frames; ++i) {
        // Looked up anew for each sample, because _new_frame() below replaces the buffer.
        auto* left = reinterpret_cast<float*>(frame_->data[0]);
        auto* right = reinterpret_cast<float*>(frame_->data[1]);
        left[filled_] = static_cast<float>(stereo[2 * i]) * SCALE;
        right[filled_] = static_cast<float>(stereo[2 * i + 1]) * SCALE;
        if (++filled_ == frame_size_) {
            frame_->pts = next_pts_;
            next_pts_ += filled_;
            _encode(frame_.get());
            _new_frame();
        }
    }
}

void OutputWriter::_encode(const AVFrame* frame)
{
    int ret = avcodec_send_frame(encoder_.get(), frame);
    if (ret < 0)
        throw_writing(QStringLiteral("音频编码失败：%1").arg(av_failure::library_text(ret)));
    // Takes out all the packets that are ready, so that the encoder has room for the next frame.
    for (;;) {
        ret = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return;
        if (ret < 0)
            throw_writing(QStringLiteral("音频编码失败：%1").arg(av_failure::library_text(ret)));
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, sound_out_->time_base);
        packet_->stream_index = sound_out_->index;
        _write(*packet_);
    }
}

void OutputWriter::_write(AVPacket& packet)
{
    // Takes the packet's reference, and fails as soon as the file does.
    check(av_interleaved_write_frame(output_.get(), &packet));
}

void OutputWriter::finish()
{
    if (filled_ > 0) {  // the last frame is as long as the sound left
        frame_->nb_samples = filled_;
        frame_->pts = next_pts_;
        next_pts_ += filled_;
        _encode(frame_.get());
    }
    // A null frame makes the encoder give up the packets it was holding back; they must be in
    // before the trailer.
    _encode(nullptr);
    check(av_write_trailer(output_.get()));
    // Closing writes out what is still buffered, so a full disk may show only here.
    check(avio_closep(&output_->pb));
}
