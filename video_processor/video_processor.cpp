#include "video_processor/video_processor.h"

#include "video_processor/audio_constants.h"
#include "video_processor/av/av_failure.h"
#include "video_processor/av/library_log.h"
#include "video_processor/av/output_writer.h"
#include "video_processor/av/source_reader.h"
#include "video_processor/job_cancel.h"
#include "video_processor/job_progress.h"
#include "video_processor/mirror/mirror_math.h"
#include "video_processor/mirror/mirror_track_check.h"
#include "video_processor/output/disk_space.h"
#include "video_processor/output/file_identity.h"
#include "video_processor/output/pending_output.h"
#include "video_processor/wav/mirror_transform.h"

#include <QDir>
#include <QFileInfo>

#include <deque>
#include <new>
#include <span>
#include <vector>

namespace {

// The written sound: AAC at 192 kb/s, with room for the container.
constexpr std::int64_t AAC_BYTES_PER_SECOND = audio_constants::AUDIO_BIT_RATE / 8 + 1000;

void forward(const std::int16_t* in, std::int64_t first_frame, std::int64_t count, std::int16_t* out)
{
    mirror_math::forward(in, 2, first_frame, count, SourceReader::RATE, out);
}

void inverse(const std::int16_t* in, std::int64_t, std::int64_t count, std::int16_t* out)
{
    mirror_math::inverse(in, 2, count, out);
}

// Fails at once when the output's folder lacks the room the output will
// take: at most the source's picture and the new sound.
void check_room(const SourceReader& reader, const QString& input_path, const QString& output_path)
{
    const std::optional<double> seconds = reader.duration();
    if (!seconds)
        return;
    disk_space::require({{QFileInfo(output_path).absolutePath(),
                          QFileInfo(input_path).size() + static_cast<std::int64_t>(*seconds * AAC_BYTES_PER_SECOND)}});
}

// A piece of the source read before the output was opened, kept for it.
struct HeldPiece {
    av::Packet picture;  // null for sound
    std::vector<std::int16_t> sound;
};

// A restore goes on only for a mirror track: the sound's first seconds are
// read and judged before anything is written. What was read is handed back,
// to be written first.
std::deque<HeldPiece> read_judged_start(SourceReader& reader, JobProgress& progress, const CancelToken* cancel)
{
    std::deque<HeldPiece> held;
    mirror_track_check::Detector detector;
    SourceReader::Piece piece;
    while (!detector.enough() && reader.next(piece)) {
        throw_if_cancelled(cancel);
        HeldPiece& kept = held.emplace_back();
        if (piece.picture) {
            kept.picture.reset(av_packet_clone(piece.picture));
            if (!kept.picture)
                throw std::bad_alloc();
        } else {
            kept.sound.assign(piece.sound.begin(), piece.sound.end());
            detector.feed(piece.sound.data(), static_cast<std::int64_t>(piece.sound.size() / 2));
        }
        progress.read(reader.position(), reader.duration());
    }
    if (!detector.is_mirror_track())
        throw JobError(mirror_track_check::NOT_PROCESSED, false, LibraryLog::current_text());
    return held;
}

}  // namespace

// One job differs from the other only in these.
struct VideoProcessor::JobKind {
    QString transform_text;
    QString done_text;
    bool restore;
    // `count` stereo frames from frame `first_frame` of the sound.
    void (*transform)(const std::int16_t* in, std::int64_t first_frame, std::int64_t count, std::int16_t* out);
};

void VideoProcessor::process_audio(const QString& input_path, const QString& output_path, const CancelToken* cancel)
{
    mirror_transform::transform_file(input_path, output_path, mirror_transform::Direction::Forward, cancel);
}

void VideoProcessor::restore_audio(const QString& input_path, const QString& output_path, const CancelToken* cancel)
{
    mirror_transform::transform_file(input_path, output_path, mirror_transform::Direction::Inverse, cancel);
}

bool VideoProcessor::process_video(const QString& input_path, const QString& output_path,
                                   const ProgressCallback& progress_callback, const CancelToken* cancel,
                                   output_name::Reservation* claim) const
{
    static const JobKind kind{QStringLiteral("正在处理音频..."), QStringLiteral("处理完成！"), false, &forward};
    return _run_job(kind, input_path, output_path, progress_callback, cancel, claim);
}

bool VideoProcessor::restore_video(const QString& input_path, const QString& output_path,
                                   const ProgressCallback& progress_callback, const CancelToken* cancel,
                                   output_name::Reservation* claim) const
{
    static const JobKind kind{QStringLiteral("正在还原音频..."), QStringLiteral("还原完成！"), true, &inverse};
    return _run_job(kind, input_path, output_path, progress_callback, cancel, claim);
}

bool VideoProcessor::_run_job(const JobKind& kind, const QString& input_path, const QString& output_path,
                              const ProgressCallback& progress_callback, const CancelToken* cancel,
                              output_name::Reservation* claim) const
{
    throw_if_cancelled(cancel);
    if (file_identity::same_file(input_path, output_path))
        throw JobError(QStringLiteral("输出文件 %1 就是源文件本身，请换一个输出文件名")
                           .arg(QDir::toNativeSeparators(output_path)));
    const LibraryLog log;  // what the libraries say during this job, for its error's details
    JobProgress progress(progress_callback, kind.transform_text);
    progress.start();

    SourceReader reader(input_path);
    std::deque<HeldPiece> held;
    if (kind.restore)
        held = read_judged_start(reader, progress, cancel);
    check_room(reader, input_path, output_path);
    PendingOutput output = claim ? PendingOutput(*claim) : PendingOutput(output_path);
    OutputWriter writer(output.path(), reader.source(), reader.picture(), reader.start_offset());
    std::vector<std::int16_t> block;
    std::int64_t frames_done = 0;
    const auto write = [&](const AVPacket* picture, std::span<const std::int16_t> sound) {
        throw_if_cancelled(cancel);
        if (picture) {
            writer.write_picture(*picture);
            return;
        }
        if (frames_done == 0)
            writer.set_sound_start(reader.sound_start().value_or(0));
        const auto frames = static_cast<std::int64_t>(sound.size() / 2);
        block.resize(sound.size());
        kind.transform(sound.data(), frames_done, frames, block.data());
        writer.write_sound(block.data(), frames);
        frames_done += frames;
    };
    for (; !held.empty(); held.pop_front())
        write(held.front().picture.get(), held.front().sound);
    SourceReader::Piece piece;
    while (reader.next(piece)) {
        write(piece.picture, piece.sound);
        progress.read(reader.position(), reader.duration());
    }
    throw_if_cancelled(cancel);
    // A picture the source declares but whose packets were all lost (a sample
    // table the demuxer refused, no key frame) must not make a sound-only output.
    if (reader.picture() && !writer.wrote_picture())
        av_failure::throw_reading(av_failure::PICTURE_BROKEN);
    progress.writing_index();
    writer.finish();
    try {
        output.commit(false);
    } catch (const JobError& e) {
        throw JobError(av_failure::WRITE_FAILED + e.text());
    }
    progress.done(kind.done_text);
    return true;
}
