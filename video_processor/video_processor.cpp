#include "video_processor.h"

#include "disk_space.h"
#include "ffmpeg_log.h"
#include "ffmpeg_lookup.h"
#include "file_identity.h"
#include "job_cancel.h"
#include "media_duration.h"
#include "merge_progress.h"
#include "mirror_transform.h"
#include "pending_output.h"
#include "temp_folders.h"
#include "tool_run.h"
#include "wav_header.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>

namespace {

const QString MISSING_FFMPEG = QStringLiteral("未找到 ffmpeg，请确保 ffmpeg.exe 在程序目录下");
const QString EXTRACT_FAILED = QStringLiteral("分析视频失败: ");
const QString MERGE_FAILED = QStringLiteral("合成视频失败: ");

// The extracted track: 16-bit stereo at 44,100 Hz.
constexpr std::int64_t TRACK_BYTES_PER_SECOND = 44100 * 2 * 2;
// The merged sound: AAC at 192 kb/s, with room for the container.
constexpr std::int64_t AAC_BYTES_PER_SECOND = 192000 / 8 + 1000;

// ffmpeg reads "pipe:1" or "concat:a|b" as a protocol and "-x.mp4" as an
// option; an absolute path is always a file.
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

// One job differs from the other only in these.
struct VideoProcessor::JobKind {
    QString result_file;
    QString transform_text;
    QString done_text;
    void (*transform)(const QString&, const QString&, const CancelToken*);
};

VideoProcessor::VideoProcessor() : VideoProcessor(QCoreApplication::applicationDirPath(), QDir::currentPath()) {}

VideoProcessor::VideoProcessor(const QString& program_dir, const QString& working_dir)
    : program_dir_(program_dir.isEmpty() ? QString() : QDir(program_dir).absolutePath()),
      working_dir_(working_dir.isEmpty() ? QString() : QDir(working_dir).absolutePath())
{
    ffmpeg_path = _find_ffmpeg();
}

bool VideoProcessor::check_ffmpeg() const { return ffmpeg_path.has_value(); }

QString VideoProcessor::missing_ffmpeg_message() { return MISSING_FFMPEG; }

QString VideoProcessor::ffmpeg_program() const { return program_; }

std::optional<QString> VideoProcessor::_find_ffmpeg()
{
    const FfmpegLookup found = locate_ffmpeg(program_dir_, working_dir_);
    program_ = found.program;
    probe_signal_ = found.probe_signal;
    if (found.command.isEmpty())
        return std::nullopt;
    return found.command;
}

QByteArray VideoProcessor::_run_ffmpeg(const QString& failure_prefix, const QStringList& arguments,
                                       const QString& input, const QString& job_folder, const CancelToken* cancel,
                                       const ToolOutput& on_output) const
{
    if (!ffmpeg_path)
        throw JobError(MISSING_FFMPEG);
    const ToolRun run = run_tool(program_, QStringList{QStringLiteral("-hide_banner")} + arguments, cancel, on_output);
    if (run.succeeded())
        return run.standard_error;
    // Ctrl+C reaches ffmpeg too: whichever of us saw it first, it is a cancellation.
    throw_if_cancelled(cancel);
    const int stopped_by =
        run.normal_exit ? ffmpeg_log::received_signal(run.standard_error, run.exit_code) : run.exit_code;
    if (stopped_by == SIGINT || stopped_by == SIGTERM)
        throw_cancelled();

    ffmpeg_log::Context context;
    context.input = input;
    context.renamings.append({job_folder + QLatin1Char('/'), QString()});
    QString why = ffmpeg_log::summary(run.standard_error, context);
    if (why.isEmpty())
        why = run.normal_exit ? QStringLiteral("ffmpeg 退出码 %1").arg(run.exit_code)
                              : QStringLiteral("ffmpeg 异常终止（信号 %1）").arg(run.exit_code);
    throw JobError(failure_prefix + why, false, ffmpeg_log::details(run.standard_error));
}

void VideoProcessor::_extract_audio(const QString& video_path, const QString& audio_path,
                                    const CancelToken* cancel) const
{
    const QByteArray log =
        _run_ffmpeg(EXTRACT_FAILED,
                    {QStringLiteral("-i"), absolute(video_path), QStringLiteral("-vn"), QStringLiteral("-acodec"),
                     QStringLiteral("pcm_s16le"), QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-ac"),
                     QStringLiteral("2"), QStringLiteral("-rf64"), QStringLiteral("auto"), QStringLiteral("-y"),
                     absolute(audio_path)},
                    absolute(video_path), QFileInfo(audio_path).absolutePath(), cancel);
    // ffmpeg 5.1 exits 0 after a failed trailer write (a full disk), and a
    // plain WAV header past 4 GiB wraps round: its own count of the sound it
    // wrote is what the file must hold.
    const std::optional<std::int64_t> promised = audio_bytes_from_ffmpeg_log(log);
    if (!promised)
        return;
    const QString shown = QDir::toNativeSeparators(audio_path);
    QFile file(audio_path);
    if (!file.open(QIODevice::ReadOnly))
        throw JobError(EXTRACT_FAILED + QStringLiteral("无法读取提取的音轨 %1：%2").arg(shown, file.errorString()));
    const wav_header::Layout layout = wav_header::read(file, file.size(), shown);
    const std::int64_t frame_bytes = std::int64_t{layout.channels} * layout.sample_bytes;
    const std::int64_t promised_frames = *promised / frame_bytes;
    // ffmpeg states the size in whole KiB: up to half of one either way.
    const std::int64_t slack = 512 / frame_bytes + 1;
    if (std::llabs(promised_frames - layout.frames) > slack) {
        const auto seconds = [&](std::int64_t frames) {
            return QString::number(static_cast<double>(frames) / layout.rate, 'f', 2);
        };
        throw JobError(EXTRACT_FAILED + QStringLiteral("提取的音轨不完整：ffmpeg 写出 %1 秒，文件中只有 %2 秒")
                                            .arg(seconds(promised_frames), seconds(layout.frames)));
    }
}

void VideoProcessor::_merge_audio_video(const QString& video_path, const QString& audio_path,
                                        const QString& output_path, const CancelToken* cancel) const
{
    _merge(video_path, audio_path, output_path, cancel, {});
}

void VideoProcessor::_merge(const QString& video_path, const QString& audio_path, const QString& output_path,
                            const CancelToken* cancel, const ToolOutput& on_progress) const
{
    QStringList arguments;
    if (on_progress)  // "key=value" lines on standard output, a block about twice a second
        arguments << QStringLiteral("-progress") << QStringLiteral("pipe:1");
    arguments << QStringLiteral("-i") << absolute(video_path) << QStringLiteral("-i") << absolute(audio_path)
              << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-c:a") << QStringLiteral("aac")
              << QStringLiteral("-b:a") << QStringLiteral("192k") << QStringLiteral("-map") << QStringLiteral("0:v:0")
              << QStringLiteral("-map") << QStringLiteral("1:a:0") << QStringLiteral("-y") << absolute(output_path);
    _run_ffmpeg(MERGE_FAILED, arguments, absolute(video_path), QFileInfo(audio_path).absolutePath(), cancel,
                on_progress);
}

void VideoProcessor::_process_audio(const QString& input_path, const QString& output_path, const CancelToken* cancel)
{
    mirror_transform::transform_file(input_path, output_path, mirror_transform::Direction::Forward, cancel);
}

void VideoProcessor::_restore_audio(const QString& input_path, const QString& output_path, const CancelToken* cancel)
{
    mirror_transform::transform_file(input_path, output_path, mirror_transform::Direction::Inverse, cancel);
}

bool VideoProcessor::process_video(const QString& input_path, const QString& output_path,
                                   const ProgressCallback& progress_callback, const CancelToken* cancel) const
{
    static const JobKind kind{QStringLiteral("processed.wav"), QStringLiteral("正在处理音频..."),
                              QStringLiteral("处理完成！"), &VideoProcessor::_process_audio};
    return _run_job(kind, input_path, output_path, progress_callback, cancel);
}

bool VideoProcessor::restore_video(const QString& input_path, const QString& output_path,
                                   const ProgressCallback& progress_callback, const CancelToken* cancel) const
{
    static const JobKind kind{QStringLiteral("restored.wav"), QStringLiteral("正在还原音频..."),
                              QStringLiteral("还原完成！"), &VideoProcessor::_restore_audio};
    return _run_job(kind, input_path, output_path, progress_callback, cancel);
}

std::optional<double> VideoProcessor::_probe_duration(const QString& video_path, const CancelToken* cancel) const
{
    try {
        // Without an output ffmpeg only reads the input's header and exits with 1.
        const ToolRun run = run_tool(
            ffmpeg_program(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), absolute(video_path)}, cancel);
        return duration_from_ffmpeg_log(run.standard_error);
    } catch (const JobError& e) {
        if (e.cancelled())
            throw;
        return std::nullopt;  // the extraction run says what is wrong with the source
    }
}

std::optional<double> VideoProcessor::_check_room(const QString& input_path, const QString& job_folder,
                                                  const QString& output_path, const CancelToken* cancel) const
{
    const std::optional<double> seconds = _probe_duration(input_path, cancel);
    if (!seconds)
        return seconds;
    const auto track = static_cast<std::int64_t>(*seconds * TRACK_BYTES_PER_SECOND);
    const auto sound = static_cast<std::int64_t>(*seconds * AAC_BYTES_PER_SECOND);
    // Two tracks in the job's folder; the copied picture (at most the source)
    // and the new sound beside the output.
    disk_space::require(
        {{job_folder, 2 * track}, {QFileInfo(output_path).absolutePath(), QFileInfo(input_path).size() + sound}});
    return seconds;
}

bool VideoProcessor::_run_job(const JobKind& kind, const QString& input_path, const QString& output_path,
                              const ProgressCallback& progress_callback, const CancelToken* cancel) const
{
    if (!ffmpeg_path)
        throw JobError(MISSING_FFMPEG);
    throw_if_cancelled(cancel);
    if (file_identity::same_file(input_path, output_path))
        throw JobError(QStringLiteral("输出文件 %1 就是源文件本身，请换一个输出文件名")
                           .arg(QDir::toNativeSeparators(output_path)));
    // Removed with everything in it when this scope ends, however it ends.
    temp_folders::JobFolder folder;
    PendingOutput output(output_path);
    folder.record_outputs(output_path, output.path());
    const QString temp_wav = folder.file_path(QStringLiteral("temp.wav"));
    const QString result_wav = folder.file_path(kind.result_file);
    const auto report = [&](int percent, const QString& text) {
        if (progress_callback)
            progress_callback(percent, text);
    };

    report(10, QStringLiteral("正在分析视频..."));
    const std::optional<double> seconds = _check_room(input_path, folder.path(), output_path, cancel);
    const auto source = file_identity::stamp(input_path);
    _extract_audio(input_path, temp_wav, cancel);
    report(30, kind.transform_text);
    kind.transform(temp_wav, result_wav, cancel);
    // Read to its end: gone now rather than with the folder, so the merge runs
    // beside one sound file instead of two.
    QFile::remove(temp_wav);
    const QString merge_text = QStringLiteral("正在合成视频...");
    report(MergeProgress::FIRST, merge_text);
    // The picture must come from the file the sound was taken from.
    const auto unchanged = [&] {
        if (file_identity::stamp(input_path) != source)
            throw JobError(
                MERGE_FAILED +
                QStringLiteral("源文件 %1 在处理过程中被修改或替换").arg(QDir::toNativeSeparators(input_path)));
    };
    unchanged();
    try {
        MergeProgress merge_progress(seconds, [&](int percent) { report(percent, merge_text); });
        _merge(input_path, result_wav, output.path(), cancel,
               [&](const QByteArray& chunk) { merge_progress.feed(chunk); });
    } catch (const JobError& e) {
        // The message speaks of the output by the name the user will look for.
        QString text = e.text();
        text.replace(QFileInfo(output.path()).absoluteFilePath(), QFileInfo(output_path).absoluteFilePath());
        throw JobError(text, e.cancelled(), e.details());
    }
    unchanged();
    try {
        output.commit(false);
    } catch (const JobError& e) {
        throw JobError(MERGE_FAILED + e.text());
    }
    report(100, kind.done_text);
    return true;
}
