#pragma once

#include "cancel_token.h"
#include "job_error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The media engine: locates ffmpeg once, and runs process/restore jobs
// (extract sound -> mirror transform -> merge with the copied picture).
class VideoProcessor {
public:
    using ProgressCallback = std::function<void(int percent, const QString& text)>;

    static constexpr double AUDIO_CARRIER_FREQ = 0.3333333333333333;
    static constexpr double AUDIO_CARRIER_AMP = 0.5;
    static constexpr double AUDIO_LEFT_LIFT = 0.18;
    static constexpr double AUDIO_OUT_GAIN = 0.5;

    // Locates ffmpeg relative to the process's working directory.
    VideoProcessor();
    // Locates ffmpeg relative to `working_dir` (tests use a temporary folder).
    explicit VideoProcessor(const QString& working_dir);

    // "ffmpeg.exe", "ffmpeg/ffmpeg.exe" or "ffmpeg" as found; empty when not found.
    std::optional<QString> ffmpeg_path;

    bool check_ffmpeg() const;
    // The error a job raises when ffmpeg was not located.
    static QString missing_ffmpeg_message();
    // The file to start for ffmpeg_path: an absolute path (empty when not found).
    // QProcess looks a bare name up on the search path, never in the working
    // directory, so the located file is always started by its absolute path.
    QString ffmpeg_program() const;

    bool process_video(const QString& input_path, const QString& output_path,
                       const ProgressCallback& progress_callback = {},
                       const CancelToken* cancel = nullptr) const;
    bool restore_video(const QString& input_path, const QString& output_path,
                       const ProgressCallback& progress_callback = {},
                       const CancelToken* cancel = nullptr) const;

    // Internal steps, public for tests and the command-line tool.
    std::optional<QString> _find_ffmpeg(const QString& working_dir) const;
    void _extract_audio(const QString& video_path, const QString& audio_path,
                        const CancelToken* cancel = nullptr) const;
    void _merge_audio_video(const QString& video_path, const QString& audio_path,
                            const QString& output_path, const CancelToken* cancel = nullptr) const;
    static void _process_audio(const QString& input_path, const QString& output_path,
                               const CancelToken* cancel = nullptr);
    static void _restore_audio(const QString& input_path, const QString& output_path,
                               const CancelToken* cancel = nullptr);

private:
    struct JobKind;
    bool _run_job(const JobKind& kind, const QString& input_path, const QString& output_path,
                  const ProgressCallback& progress_callback, const CancelToken* cancel) const;
    // The source's length as ffmpeg reads it; absent when it cannot tell.
    std::optional<double> _probe_duration(const QString& video_path, const CancelToken* cancel) const;
    // Fails at once when the job's folders lack the room its files will take.
    void _check_room(const QString& input_path, const QString& job_folder, const QString& output_path,
                     const CancelToken* cancel) const;
    // One ffmpeg run; a failed one raises `failure_prefix` + its standard-error text.
    void _run_ffmpeg(const QString& failure_prefix, const QStringList& arguments,
                     const CancelToken* cancel) const;

    QString working_dir_;
};
