#pragma once

#include "cancel_token.h"
#include "job_error.h"
#include "tool_run.h"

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

    // Locates ffmpeg in the program's folder (and on Windows the working
    // folder), then on the search path; see ffmpeg_lookup.h.
    VideoProcessor();
    // Locates ffmpeg with `program_dir` as the program's folder and
    // `working_dir` as the working one (tests use temporary folders).
    explicit VideoProcessor(const QString& program_dir, const QString& working_dir = {});

    // "ffmpeg.exe", "ffmpeg/ffmpeg.exe" or "ffmpeg" as found; empty when not found.
    std::optional<QString> ffmpeg_path;

    bool check_ffmpeg() const;
    // The error a job raises when ffmpeg was not located.
    static QString missing_ffmpeg_message();
    // The file to start for ffmpeg_path: an absolute path, settled by the
    // look-up (empty when not found). Thumbnails start the same file.
    QString ffmpeg_program() const;
    // The signal (Ctrl+C, SIGTERM) that stopped the search path's probe, or 0:
    // ffmpeg was not found because the start-up was interrupted.
    int probe_signal() const { return probe_signal_; }

    bool process_video(const QString& input_path, const QString& output_path,
                       const ProgressCallback& progress_callback = {}, const CancelToken* cancel = nullptr) const;
    bool restore_video(const QString& input_path, const QString& output_path,
                       const ProgressCallback& progress_callback = {}, const CancelToken* cancel = nullptr) const;

    // Internal steps, public for tests and the command-line tool.
    std::optional<QString> _find_ffmpeg();
    // Also fails when the WAV written holds less sound than ffmpeg reports
    // having written (a header that overflowed, a disk that filled up).
    void _extract_audio(const QString& video_path, const QString& audio_path,
                        const CancelToken* cancel = nullptr) const;
    void _merge_audio_video(const QString& video_path, const QString& audio_path, const QString& output_path,
                            const CancelToken* cancel = nullptr) const;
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
    // Returns the source's length it went by (absent when unknown).
    std::optional<double> _check_room(const QString& input_path, const QString& job_folder, const QString& output_path,
                                      const CancelToken* cancel) const;
    // One ffmpeg run of `arguments` on the source `input` with the job's
    // files in `job_folder`; a failed one raises `failure_prefix` + why it
    // failed, with ffmpeg's whole output as the error's details.
    // With `on_output`, ffmpeg's standard output goes there as it comes.
    // Returns what ffmpeg wrote on its standard error.
    QByteArray _run_ffmpeg(const QString& failure_prefix, const QStringList& arguments, const QString& input,
                           const QString& job_folder, const CancelToken* cancel,
                           const ToolOutput& on_output = {}) const;
    // The merge run; with `on_progress`, ffmpeg's progress output goes there.
    void _merge(const QString& video_path, const QString& audio_path, const QString& output_path,
                const CancelToken* cancel, const ToolOutput& on_progress) const;

    QString program_dir_;
    QString working_dir_;
    QString program_;
    int probe_signal_ = 0;
};
