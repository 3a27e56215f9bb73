#include "video_processor.h"

#include "job_cancel.h"
#include "mirror_transform.h"
#include "tool_run.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString FFMPEG_EXE = QStringLiteral("ffmpeg.exe");
const QString FFMPEG_IN_FOLDER = QStringLiteral("ffmpeg/ffmpeg.exe");
const QString FFMPEG_ON_PATH = QStringLiteral("ffmpeg");

const QString MISSING_FFMPEG = QStringLiteral("未找到 ffmpeg，请确保 ffmpeg.exe 在程序目录下");
const QString EXTRACT_FAILED = QStringLiteral("分析视频失败: ");
const QString MERGE_FAILED = QStringLiteral("合成视频失败: ");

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

VideoProcessor::VideoProcessor() : VideoProcessor(QDir::currentPath()) {}

VideoProcessor::VideoProcessor(const QString& working_dir) : working_dir_(QDir(working_dir).absolutePath())
{
    ffmpeg_path = _find_ffmpeg(working_dir_);
}

bool VideoProcessor::check_ffmpeg() const { return ffmpeg_path.has_value(); }

QString VideoProcessor::missing_ffmpeg_message() { return MISSING_FFMPEG; }

QString VideoProcessor::ffmpeg_program() const
{
    if (!ffmpeg_path)
        return {};
    if (*ffmpeg_path == FFMPEG_ON_PATH) {
        const QString found = QStandardPaths::findExecutable(FFMPEG_ON_PATH);
        return found.isEmpty() ? FFMPEG_ON_PATH : found;
    }
    return QDir(working_dir_).absoluteFilePath(*ffmpeg_path);
}

std::optional<QString> VideoProcessor::_find_ffmpeg(const QString& working_dir) const
{
    const QDir dir(working_dir);
    if (QFileInfo::exists(dir.filePath(FFMPEG_EXE)))
        return FFMPEG_EXE;
    if (QFileInfo::exists(dir.filePath(FFMPEG_IN_FOLDER)))
        return FFMPEG_IN_FOLDER;
    const QString program = QStandardPaths::findExecutable(FFMPEG_ON_PATH);
    if (program.isEmpty())
        return std::nullopt;
    try {
        if (run_tool(program, {QStringLiteral("-version")}).succeeded())
            return FFMPEG_ON_PATH;
    } catch (const JobError&) {
        // could not start: not available
    }
    return std::nullopt;
}

void VideoProcessor::_run_ffmpeg(const QString& failure_prefix, const QStringList& arguments,
                                 const CancelToken* cancel) const
{
    if (!ffmpeg_path)
        throw JobError(MISSING_FFMPEG);
    const ToolRun run = run_tool(ffmpeg_program(), arguments, cancel);
    if (!run.succeeded())
        throw JobError(failure_prefix + QString::fromUtf8(run.standard_error));
}

void VideoProcessor::_extract_audio(const QString& video_path, const QString& audio_path,
                                    const CancelToken* cancel) const
{
    _run_ffmpeg(EXTRACT_FAILED,
                {QStringLiteral("-i"), absolute(video_path), QStringLiteral("-vn"), QStringLiteral("-acodec"),
                 QStringLiteral("pcm_s16le"), QStringLiteral("-ar"), QStringLiteral("44100"),
                 QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-y"), absolute(audio_path)},
                cancel);
}

void VideoProcessor::_merge_audio_video(const QString& video_path, const QString& audio_path,
                                        const QString& output_path, const CancelToken* cancel) const
{
    _run_ffmpeg(MERGE_FAILED,
                {QStringLiteral("-i"), absolute(video_path), QStringLiteral("-i"), absolute(audio_path),
                 QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                 QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-map"), QStringLiteral("0:v:0"),
                 QStringLiteral("-map"), QStringLiteral("1:a:0"), QStringLiteral("-y"), absolute(output_path)},
                cancel);
}

void VideoProcessor::_process_audio(const QString& input_path, const QString& output_path,
                                    const CancelToken* cancel)
{
    mirror_transform::transform_file(input_path, output_path, mirror_transform::Direction::Forward, cancel);
}

void VideoProcessor::_restore_audio(const QString& input_path, const QString& output_path,
                                    const CancelToken* cancel)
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

bool VideoProcessor::_run_job(const JobKind& kind, const QString& input_path, const QString& output_path,
                              const ProgressCallback& progress_callback, const CancelToken* cancel) const
{
    if (!ffmpeg_path)
        throw JobError(MISSING_FFMPEG);
    throw_if_cancelled(cancel);
    // Removed with everything in it when this scope ends, however it ends.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("orvane-job-XXXXXX")));
    if (!folder.isValid())
        throw JobError(folder.errorString());
    const QString temp_wav = folder.filePath(QStringLiteral("temp.wav"));
    const QString result_wav = folder.filePath(kind.result_file);
    const auto report = [&](int percent, const QString& text) {
        if (progress_callback)
            progress_callback(percent, text);
    };

    report(10, QStringLiteral("正在分析视频..."));
    _extract_audio(input_path, temp_wav, cancel);
    report(30, kind.transform_text);
    kind.transform(temp_wav, result_wav, cancel);
    report(60, QStringLiteral("正在合成视频..."));
    _merge_audio_video(input_path, result_wav, output_path, cancel);
    report(100, kind.done_text);
    return true;
}
