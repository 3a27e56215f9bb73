/*
 * Turns a source file into pieces, taken in file order: picture packets still compressed, and
 * sound as interleaved 16-bit stereo at RATE. The constructor opens the file, chooses one stream
 * of each kind, looks for a missing picture size and opens the sound decoder. After that next()
 * drives everything: a sound packet passes through _decode(), _place() and _convert(), which
 * append to sound_ until the call hands it out. At the end of the file the decoder and then the
 * resampler are emptied, and the amount of sound is checked against the declared length, so a
 * truncated source fails on the last read.
 */
#include "video_processor/av/source_reader.h"

#include "video_processor/av/av_failure.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>

using av_failure::throw_reading;

namespace {

constexpr int OUT_CHANNELS = 2;
// Sound may end this much before the length its stream declares.
constexpr double SHORT_SOUND_SLACK = 0.5;
// How much a resampler hands out per call once its input is spent, as the
// ffmpeg program's resampling filter asks for.
constexpr int DRAIN_FRAMES = 4096;
// How far the search for a picture's size may read before the picture is
// taken for broken: packets of the picture, and bytes of every stream kept.
constexpr int SIZE_SEARCH_PICTURES = 300;
constexpr std::int64_t SIZE_SEARCH_BYTES = std::int64_t{64} << 20;
// The longest piece of silence made at once for a gap in the sound.
constexpr int SILENCE_FRAMES = 4096;

QString seconds(double s) { return QString::number(s, 'f', 2); }

// The sound stream the ffmpeg program takes by default: most channels, a
// stream marked default before others, the first of equals.
const AVStream* default_sound(const AVFormatContext& input)
{
    const AVStream* best = nullptr;
    int best_score = 0;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream* st = input.streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        // The weights rank the tests: having packets seen during probing beats the default mark,
        // which beats the channel count. A stereo default stream scores 105,000,002 and a
        // six-channel one without the mark 100,000,006, so stereo wins. The packet flag is set by
        // avformat_find_stream_info(), which must have run before.
        const int score = st->codecpar->ch_layout.nb_channels +
                          100000000 * ((st->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) != 0) +
                          5000000 * ((st->disposition & AV_DISPOSITION_DEFAULT) != 0);
        // Strictly greater, so the first of equal streams stays. A stream that scores 0, with no
        // channels, no packets seen and no default mark, is not chosen.
        if (score > best_score) {
            best_score = score;
            best = st;
        }
    }
    return best;
}

const AVStream* first_picture(const AVFormatContext& input)
{
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return input.streams[i];
    }
    return nullptr;
}

}  // namespace

SourceReader::SourceReader(const QString& path, bool need_picture)
    : packet_(av_packet_alloc()), frame_(av_frame_alloc()), silence_(av_frame_alloc())
{
    if (!packet_ || !frame_ || !silence_)
        throw_reading(av_failure::source_reason(AVERROR(ENOMEM)));
    opened_ = source_file::open(path);
    switch (opened_.failure) {
    case source_file::Failure::none: break;
    case source_file::Failure::not_a_file: throw_reading(QStringLiteral("源文件不是普通文件"));
    case source_file::Failure::cannot_open: throw_reading(av_failure::open_reason(opened_.code));
    case source_file::Failure::unreadable: throw_reading(av_failure::header_reason(opened_.code));
    }
    // A borrowed pointer: opened_ keeps ownership of the input and of the file under it.
    input_ = opened_.input.get();
    // Fills in what the header leaves out, such as channel counts and picture size, so it comes
    // before the streams are chosen. The packets it reads are kept by the library and returned by
    // later reads.
    const int ret = avformat_find_stream_info(input_, nullptr);
    if (ret < 0)
        throw_reading(av_failure::source_reason(ret));

    sound_stream_ = default_sound(*input_);
    if (!sound_stream_)
        throw_reading(av_failure::NO_SOUND);
    picture_ = first_picture(*input_);
    if (!picture_ && need_picture)
        throw_reading(av_failure::NO_PICTURE);
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        AVStream* st = input_->streams[i];
        // Spares the demuxer work. Should a packet of such a stream still turn up, it matches
        // neither stream in next() and is passed over.
        if (st != sound_stream_ && st != picture_)
            st->discard = AVDISCARD_ALL;
    }
    if (input_->start_time != AV_NOPTS_VALUE)
        start_offset_ = input_->start_time;
    // The search reads packets from the file and may drop the picture, so it runs before the first
    // next().
    if (picture_ && (picture_->codecpar->width <= 0 || picture_->codecpar->height <= 0))
        _find_picture_size(need_picture);
    _open_sound(*sound_stream_);
}

// A custom channel order keeps its map on the heap, and in_layout_ is a plain struct that does not
// free it by itself.
SourceReader::~SourceReader() { av_channel_layout_uninit(&in_layout_); }

std::optional<double> SourceReader::duration() const
{
    // A length of zero or less counts as not declared.
    if (input_->duration == AV_NOPTS_VALUE || input_->duration <= 0)
        return std::nullopt;
    return static_cast<double>(input_->duration) / AV_TIME_BASE;
}

void SourceReader::_find_picture_size(bool need_picture)
{
    // Decodes the picture from the start until a frame comes out; what was
    // read on the way is handed out again by next().
    const AVCodec* codec = avcodec_find_decoder(picture_->codecpar->codec_id);
    // Without a decoder for the codec this stays null, usable becomes false and the loop below is
    // skipped, which leads straight to the case of a picture without a size.
    av::Codec decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    bool usable = decoder && avcodec_parameters_to_context(decoder.get(), picture_->codecpar) >= 0;
    if (usable) {
        decoder->pkt_timebase = picture_->time_base;
        AVDictionary* options = nullptr;
        // Decoding frames on several threads would hold the first one back and make the search
        // read further.
        av_dict_set(&options, "threads", "1", 0);
        usable = avcodec_open2(decoder.get(), codec, &options) >= 0;
        av_dict_free(&options);
    }
    int pictures = 0;
    std::int64_t bytes = 0;
    bool ended = false;
    // Both limits are tested before a read, so the last packet may go past the byte limit.
    while (usable && !ended && pictures < SIZE_SEARCH_PICTURES && bytes < SIZE_SEARCH_BYTES) {
        av::Packet packet(av_packet_alloc());
        if (!packet)
            throw_reading(av_failure::source_reason(AVERROR(ENOMEM)));
        // A read error ends the search just as the end of the file does.
        ended = av_read_frame(input_, packet.get()) < 0;
        const bool ours = !ended && packet->stream_index == picture_->index;
        if (ours || ended) {
            pictures += ours;
            // At the end a null packet makes the decoder release frames it has held back. The
            // result is not looked at: a packet it cannot use simply yields no frame, and the
            // search goes on.
            avcodec_send_packet(decoder.get(), ours ? packet.get() : nullptr);
        }
        if (!ended) {
            // The size is taken before the packet is moved away. Sound packets are counted and
            // queued too, so that next() sees them all in file order.
            bytes += packet->size;
            read_ahead_.push_back(std::move(packet));
        }
        while (avcodec_receive_frame(decoder.get(), frame_.get()) >= 0) {
            const int width = frame_->width;
            const int height = frame_->height;
            av_frame_unref(frame_.get());
            if (width > 0 && height > 0) {
                // Reached through input_ because picture_ points to a const stream. Stored in the
                // stream's own parameters, the size goes along when they are copied.
                AVCodecParameters& found = *input_->streams[picture_->index]->codecpar;
                found.width = width;
                found.height = height;
                return;
            }
        }
    }
    if (need_picture)
        throw_reading(av_failure::PICTURE_BROKEN);
    // The reader goes on with sound alone. Picture packets already queued are passed over by
    // next(), since picture_ no longer matches any stream; the index is needed here, so picture_
    // is cleared last.
    input_->streams[picture_->index]->discard = AVDISCARD_ALL;
    picture_ = nullptr;
}

int SourceReader::_read(AVPacket& packet)
{
    if (read_ahead_.empty())
        return av_read_frame(input_, &packet);
    // Queued packets go first, and once they are used up reading continues where the size search
    // stopped. The move needs a blank target, which next() provides by unreferencing packet_
    // first.
    av_packet_move_ref(&packet, read_ahead_.front().get());
    read_ahead_.pop_front();
    return 0;
}

void SourceReader::_open_sound(const AVStream& stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        throw_reading(av_failure::source_reason(AVERROR_DECODER_NOT_FOUND));
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_)
        throw_reading(av_failure::source_reason(AVERROR(ENOMEM)));
    int ret = avcodec_parameters_to_context(decoder_.get(), stream.codecpar);
    if (ret < 0)
        throw_reading(av_failure::source_reason(ret));
    // The decoder needs this to correct timestamps when it trims samples, such as an encoder's
    // delay at the start.
    decoder_->pkt_timebase = stream.time_base;
    // A stream that gives only its channel count gets the usual layout for
    // that count, as the ffmpeg program guesses it.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&decoder_->ch_layout, decoder_->ch_layout.nb_channels);
    AVDictionary* options = nullptr;
    // On this thread, so that what the decoder logs lands in this job's log.
    av_dict_set(&options, "threads", "1", 0);
    ret = avcodec_open2(decoder_.get(), codec, &options);
    // The decoder takes out the options it used; the rest must be freed whether or not it opened.
    av_dict_free(&options);
    if (ret < 0)
        throw_reading(av_failure::source_reason(ret));
    // Where the source ends on its timestamps' clock, when it says.
    std::optional<double> end = duration();
    // A length guessed from the bit rate may fall short of the real end and make a true gap look
    // impossible. Without an end the timeline uses its own limit on gaps.
    if (end && input_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        end.reset();
    // The duration counts from the file's start, but timestamps may not begin at zero: a start of
    // 1.4 s and a length of 10 s put the end at 11.4 s.
    if (end)
        *end += static_cast<double>(start_offset_) / AV_TIME_BASE;
    timeline_.emplace(av_q2d(stream.time_base), end);
}

bool SourceReader::next(Piece& piece)
{
    piece = {};
    sound_.clear();
    // Goes on past packets that yield nothing yet, such as those the decoder only buffers.
    while (!ended_) {
        av_packet_unref(packet_.get());
        const int ret = _read(*packet_);
        if (ret < 0) {
            // Set before the steps that may throw, so that a later call returns false instead of
            // reading again. Sound that the flush brings out is still handed over by this call.
            ended_ = true;
            _flush();
            // The normal end of the file is passed as 0; any other code is reported as a read
            // error.
            _check_complete(ret == AVERROR_EOF ? 0 : ret);
            break;
        }
        const AVPacket& p = *packet_;
        const AVStream* st = input_->streams[p.stream_index];
        if (p.pts != AV_NOPTS_VALUE) {
            const double end =
                static_cast<double>(p.pts + std::max<std::int64_t>(p.duration, 0)) * av_q2d(st->time_base) -
                static_cast<double>(start_offset_) / AV_TIME_BASE;
            // The furthest end seen, in seconds from the file's start. Pictures stored out of
            // display order have timestamps that step back, and the maximum keeps the position
            // from doing so. A pts of 90,000 with a duration of 3,000 at 1/90,000 and a start of
            // 0.5 s gives about 0.53 s.
            position_ = std::max(position_, end);
        }
        if (st == picture_) {
            // Points at the reader's own packet, so it is valid only until the following call of
            // next().
            piece.picture = packet_.get();
            return true;
        }
        if (st == sound_stream_) {
            _decode(packet_.get());
            if (!sound_.empty())
                break;
        }
    }
    if (sound_.empty())
        return false;
    piece.sound = sound_;
    return true;
}

void SourceReader::_decode(const AVPacket* packet)
{
    // A null packet, sent by _flush(), tells the decoder that no more input comes and makes it
    // release its last frames.
    int ret = avcodec_send_packet(decoder_.get(), packet);
    if (ret == AVERROR(ENOMEM))
        throw_reading(av_failure::source_reason(ret));
    // Like the ffmpeg program, a damaged packet costs its own sound only; the
    // length check at the end catches a source that is mostly damage.
    if (ret < 0 && ret != AVERROR_EOF)
        return;
    for (;;) {
        ret = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (ret < 0)
            return;
        samples_in_ += frame_->nb_samples;
        _place(*frame_);
        av_frame_unref(frame_.get());
    }
}

void SourceReader::_place(const AVFrame& frame)
{
    std::int64_t pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
    std::optional<double> at;
    // The start offset is not taken off here, because the timeline's end was given on this same
    // clock.
    if (pts != AV_NOPTS_VALUE)
        at = static_cast<double>(pts) * av_q2d(sound_stream_->time_base);
    // Counted at the frame's own rate, before resampling: a frame at 48,000 Hz stamped half a
    // second late asks for 24,000 samples of silence.
    const SoundTimeline::Placement placement = timeline_->place(at, frame.nb_samples, frame.sample_rate);
    // All of the frame repeats sound already placed, or it is empty.
    if (placement.drop >= frame.nb_samples)
        return;
    if (placement.silence > 0)
        _convert_silence(frame, placement.silence);
    _convert(frame, static_cast<int>(placement.drop));
}

void SourceReader::_convert_silence(const AVFrame& like, std::int64_t samples)
{
    AVFrame& silence = *silence_;
    while (samples > 0) {
        av_frame_unref(&silence);
        // Made in the source's format so that it passes through the same resampler; another form
        // would make _convert() drain and rebuild it. The 24,000 samples above go in as five
        // blocks of 4,096 and one of 3,520.
        silence.format = like.format;
        silence.sample_rate = like.sample_rate;
        // No time is needed: the timeline puts no silence before the first frame with sound, so
        // that frame has already set sound_start_.
        silence.pts = AV_NOPTS_VALUE;
        silence.nb_samples = static_cast<int>(std::min<std::int64_t>(samples, SILENCE_FRAMES));
        int ret = av_channel_layout_copy(&silence.ch_layout, &like.ch_layout);
        if (ret >= 0)
            ret = av_frame_get_buffer(&silence, 0);
        if (ret < 0)
            throw_reading(av_failure::source_reason(ret));
        av_samples_set_silence(silence.extended_data, 0, silence.nb_samples, silence.ch_layout.nb_channels,
                               static_cast<AVSampleFormat>(silence.format));
        _convert(silence);
        samples -= silence.nb_samples;
    }
    av_frame_unref(&silence);
}

void SourceReader::_set_up_resampler(const AVFrame& frame)
{
    if (resampler_ && frame.format == in_format_ && frame.sample_rate == in_rate_ &&
        av_channel_layout_compare(&frame.ch_layout, &in_layout_) == 0)
        return;
    if (resampler_)  // the sound changed its form: what the old converter holds comes first
        _drain(true);
    AVChannelLayout layout{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0)
        throw_reading(av_failure::source_reason(AVERROR(ENOMEM)));
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* made = nullptr;
    int ret = swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, RATE, &layout,
                                  static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    // Frees the old converter, which is why it had to be drained first.
    resampler_.reset(made);
    if (ret >= 0)
        ret = swr_init(made);
    if (ret < 0) {
        av_channel_layout_uninit(&layout);
        throw_reading(QStringLiteral("无法转换源视频的声音：%1").arg(av_failure::library_text(ret)));
    }
    av_channel_layout_uninit(&in_layout_);
    // A plain struct copy that hands over any heap map, so layout is not released here and the old
    // in_layout_ had to be released first. The format and rate are recorded along with it, only
    // once the new converter works.
    in_layout_ = layout;
    in_format_ = frame.format;
    in_rate_ = frame.sample_rate;
}

void SourceReader::_convert(const AVFrame& frame, int skip)
{
    if (!sound_start_) {
        std::int64_t pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = 0;
        // The first frame fixes where the sound begins, in output samples from the file's start.
        // With RATE at 44,100, a pts of 72,000 at 1/48,000 is 66,150; a start offset of half a
        // second takes off 22,050 and leaves 44,100.
        sound_start_ = av_rescale_q(pts, sound_stream_->time_base, AVRational{1, RATE}) -
                       av_rescale_q(start_offset_, av::time_base_q, AVRational{1, RATE});
    }
    _set_up_resampler(frame);
    // The room the ffmpeg program's resampling filter gives each call; when
    // it is filled, the converter holds more, drained before the next input.
    const double ratio = static_cast<double>(RATE) / in_rate_;
    // For 1,024 samples at 48,000 Hz and RATE at 44,100 this is 940.8 + 32, cut to 972. in_rate_
    // is valid only after _set_up_resampler().
    auto room = static_cast<int>((frame.nb_samples - skip) * ratio + 32);
    const std::int64_t delay = swr_get_delay(resampler_.get(), RATE);
    if (delay > 0)
        room += static_cast<int>(std::min<std::int64_t>(delay, std::max(4096, room)));
    // Taken after _set_up_resampler(), which may itself append the old converter's tail to sound_.
    // The output pointer in turn is taken after the resize, which can move the data.
    const std::size_t at = sound_.size();
    sound_.resize(at + static_cast<std::size_t>(room) * OUT_CHANNELS);
    auto* out = reinterpret_cast<std::uint8_t*>(sound_.data() + at);
    // Without the first `skip` samples: an offset into each plane.
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    std::vector<const std::uint8_t*> planes(static_cast<std::size_t>(planar ? frame.ch_layout.nb_channels : 1));
    // Bytes from one sample to the next within a plane. Skipping 100 samples moves 400 bytes into
    // each plane of planar float, but 1,200 into the single plane of packed 16-bit with six
    // channels.
    const int step = av_get_bytes_per_sample(format) * (planar ? 1 : frame.ch_layout.nb_channels);
    for (std::size_t i = 0; i < planes.size(); ++i)
        planes[i] = frame.extended_data[i] + static_cast<std::ptrdiff_t>(skip) * step;
    const int got = swr_convert(resampler_.get(), &out, room, planes.data(), frame.nb_samples - skip);
    if (got < 0)
        throw_reading(QStringLiteral("无法转换源视频的声音：%1").arg(av_failure::library_text(got)));
    sound_.resize(at + static_cast<std::size_t>(got) * OUT_CHANNELS);
    if (got == room)
        _drain(false);
}

void SourceReader::_flush()
{
    // The decoder goes first, as its last frames still have to pass through the resampler. There
    // is no resampler if no frame was ever converted.
    _decode(nullptr);
    if (resampler_)
        _drain(true);
}

void SourceReader::_drain(bool end_of_sound)
{
    // Without input: a null pointer ends the sound (the converter gives out
    // its filter's tail); a pointer to no samples only empties its buffer.
    const std::uint8_t* nothing[AV_NUM_DATA_POINTERS] = {};
    const std::uint8_t** in = end_of_sound ? nullptr : nothing;
    for (;;) {
        const std::size_t at = sound_.size();
        // Room for a full block is added each round and then cut to what came. With 5,000 frames
        // waiting the rounds give 4,096, 904 and 0, and the last ends the loop.
        sound_.resize(at + std::size_t{DRAIN_FRAMES} * OUT_CHANNELS);
        auto* out = reinterpret_cast<std::uint8_t*>(sound_.data() + at);
        const int got = swr_convert(resampler_.get(), &out, DRAIN_FRAMES, in, 0);
        sound_.resize(at + static_cast<std::size_t>(std::max(got, 0)) * OUT_CHANNELS);
        if (got <= 0)
            break;
    }
}

void SourceReader::_check_complete(int read_error) const
{
    std::optional<double> declared;
    // Includes the silence put into gaps but not repeated sound, so a recording with holes still
    // measures up to its declared length.
    const double seconds_in = timeline_->placed();
    if (sound_stream_->duration != AV_NOPTS_VALUE && sound_stream_->duration > 0 &&
        input_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        declared = static_cast<double>(sound_stream_->duration) * av_q2d(sound_stream_->time_base);
    const QString declared_text =
        declared ? QStringLiteral("音频流应有 %1 秒").arg(seconds(*declared)) : QStringLiteral("音频流未声明长度");
    // A read error is reported even when enough sound had arrived.
    if (read_error != 0)
        throw_reading(QStringLiteral("读取源文件时出错（%1）：音频只读到 %2 秒，%3")
                          .arg(av_failure::read_error_text(read_error), seconds(seconds_in), declared_text));
    // With 10 s declared, 9.6 s passes and 9.4 s is refused.
    if (declared && seconds_in < *declared - SHORT_SOUND_SLACK)
        throw_reading(QStringLiteral("源文件不完整：音频只读到 %1 秒，%2").arg(seconds(seconds_in), declared_text));
    // Catches what the test above lets through: a stream with no declared length, or one of at
    // most half a second, from which nothing was decoded.
    if (samples_in_ == 0)
        throw_reading(QStringLiteral("源视频的音频流中没有可解码的声音"));
}
