#pragma once

#include "video_processor/audio_constants.h"
#include "video_processor/cancel_token.h"
#include "video_processor/job_error.h"

#include <QString>

#include <functional>

namespace output_name {
class Reservation;
}

// The media engine's jobs: a video's sound made a mirror track (process) or
// solved back from one (restore), the picture copied untouched. One pass in
// this process: the source is read, its sound decoded and transformed in
// blocks, encoded and written beside the copied picture as it comes.
class VideoProcessor {
public:
    using ProgressCallback = std::function<void(int percent, const QString& text)>;

    static constexpr double AUDIO_CARRIER_FREQ = audio_constants::AUDIO_CARRIER_FREQ;
    static constexpr double AUDIO_CARRIER_AMP = audio_constants::AUDIO_CARRIER_AMP;
    static constexpr double AUDIO_LEFT_LIFT = audio_constants::AUDIO_LEFT_LIFT;
    static constexpr double AUDIO_OUT_GAIN = audio_constants::AUDIO_OUT_GAIN;

    // Both write `output_path` only once it is complete, report progress from
    // 10 to 100 as the source is read, and return true; they never return
    // false. Every failure throws JobError, with the libraries' log as its
    // details where they said anything: reading the source fails with
    // "分析视频失败: …", encoding or writing the output with "合成视频失败: …";
    // besides those, a job refuses an output that is the source itself, an
    // output folder short of room ("磁盘空间不足…"), and, restoring, a video
    // that is no mirror track ("还原失败: …"); a job stopped through `cancel`
    // ends soon with a cancelled JobError ("已取消").
    // An older file at `output_path` is replaced; with `claim` (a name the
    // batch reserved, `output_path` being its path) nothing is replaced, and
    // when another program took the name meanwhile the output goes under the
    // claim's next free name, which `claim` then holds.
    bool process_video(const QString& input_path, const QString& output_path,
                       const ProgressCallback& progress_callback = {}, const CancelToken* cancel = nullptr,
                       output_name::Reservation* claim = nullptr) const;
    bool restore_video(const QString& input_path, const QString& output_path,
                       const ProgressCallback& progress_callback = {}, const CancelToken* cancel = nullptr,
                       output_name::Reservation* claim = nullptr) const;

    // The transform of a whole WAV file (RF64 included), as the command-line
    // tool offers it: the mirror track of `input_path`, or the sound restored
    // from one, written to `output_path` once complete. Failures throw JobError.
    static void process_audio(const QString& input_path, const QString& output_path,
                              const CancelToken* cancel = nullptr);
    static void restore_audio(const QString& input_path, const QString& output_path,
                              const CancelToken* cancel = nullptr);
    // The same under the transform's internal names.
    static void _process_audio(const QString& input_path, const QString& output_path,
                               const CancelToken* cancel = nullptr)
    {
        process_audio(input_path, output_path, cancel);
    }
    static void _restore_audio(const QString& input_path, const QString& output_path,
                               const CancelToken* cancel = nullptr)
    {
        restore_audio(input_path, output_path, cancel);
    }

private:
    struct JobKind;
    bool _run_job(const JobKind& kind, const QString& input_path, const QString& output_path,
                  const ProgressCallback& progress_callback, const CancelToken* cancel,
                  output_name::Reservation* claim) const;
};
